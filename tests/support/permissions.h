// Test support: lets a test that runs as root meet permission bits as any other user would.
#ifndef CORVANE_TEST_PERMISSIONS_H
#define CORVANE_TEST_PERMISSIONS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace tst {

// Drops the capabilities that let root ignore permission bits, for the object's life, so that a
// read-only folder refuses writes whoever runs the tests.
class PermissionBitsBind {
  public:
    PermissionBitsBind() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionBitsBind() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

  private:
    __user_cap_header_struct header_;
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

}  // namespace tst

#endif
