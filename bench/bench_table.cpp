// Clocks, order statistics and table rows for the benchmark programs.
#include "bench_table.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace bench {

namespace {

double ClockMs(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    // Whole seconds and nanoseconds are joined as a double, so 2 s and 500000000 ns give 2500.0.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

double WallMs() {
    return ClockMs(CLOCK_MONOTONIC);
}

double ProcessCpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

double ThreadCpuMs() {
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

// Takes the values by copy, so sorting leaves the caller's order alone.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for four values and p = 50 the rank is 2, hence index 1. At p = 0 the
    // rank is 0, which must not reach the unsigned subtraction below.
    double rank = std::ceil(p / 100.0 * double(values.size()));
    size_t index = rank < 1 ? 0 : size_t(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    // An even count averages the middle pair: 1, 2, 3, 10 gives 2.5, where Percentile at 50 gives
    // 2.
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

namespace {

FILE* output = stdout;

}  // namespace

void UseOutput(FILE* out) {
    output = out;
}

void Row(const std::string& figure, const std::string& value, const std::string& against,
         const std::string& ratio, const std::string& result) {
    // Fields are written unescaped, so a tab or newline inside one would break the columns.
    std::fprintf(output, "ROW\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), value.c_str(), against.c_str(),
                 ratio.c_str(), result.c_str());
    std::fflush(output);
}

void Row(const std::string& figure, const std::string& value, const std::string& against,
         const std::string& ratio, bool met) {
    // The std::string is needed: a bare literal would convert to bool first and call this overload
    // again without end.
    Row(figure, value, against, ratio, std::string(met ? "pass" : "FAIL"));
}

void InfoRow(const std::string& figure, const std::string& value) {
    Row(figure, value, "-", "-", std::string("info"));
}

void Note(const std::string& text) {
    std::fprintf(output, "NOTE\t%s\n", text.c_str());
    std::fflush(output);
}

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off, and the buffer stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace bench
