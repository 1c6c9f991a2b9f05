// What the benchmark programs share: clocks, order statistics and the rows of the table bench/run.sh prints.
#ifndef CORVANE_BENCH_TABLE_H
#define CORVANE_BENCH_TABLE_H

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// CLOCK_MONOTONIC in milliseconds.
double WallMs();
// CPU time of the whole process (every thread) in milliseconds.
double ProcessCpuMs();
// CPU time of the calling thread in milliseconds.
double ThreadCpuMs();

// The p-th percentile (0 to 100) of the values, by the nearest-rank rule; 0 for none.
double Percentile(std::vector<double> values, double p);
// The median of the values.
double Median(const std::vector<double>& values);
// The mean of the values; 0 for none.
double Mean(const std::vector<double>& values);

// Where the rows and notes go; standard output unless changed (a program whose stdout carries a log
// sends them to a copy of the original descriptor instead).
void UseOutput(FILE* out);
// One row of the table: figure, value, what it is compared with, the ratio, and the result ("pass", "FAIL",
// or "info" for a row without a target). Printed as a tab-separated line starting with "ROW"; bench/run.sh
// gathers the rows of every program.
void Row(const std::string& figure, const std::string& value, const std::string& against,
         const std::string& ratio, const std::string& result);
// A row without a target: figure and value, result "info".
void InfoRow(const std::string& figure, const std::string& value);
// A row whose result is pass when met, else FAIL.
void Row(const std::string& figure, const std::string& value, const std::string& against,
         const std::string& ratio, bool met);
// A note line under the table (machine, noise, where a figure came from), starting with "NOTE".
void Note(const std::string& text);
// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bench

#endif
