// Sets or clears an environment variable for the length of a test.
#pragma once

#include <cstdlib>
#include <string>

namespace launcher::testing {

class ScopedEnv {
public:
    // A null `value` clears the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        set(name, value);
    }
    ~ScopedEnv() { set(name_, hadOld_ ? old_.c_str() : nullptr); }
    const char* name() const { return name_; }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void set(const char* name, const char* value) {
#ifdef _WIN32
        // An empty value removes the variable (from the C library's copy and the process's).
        ::_putenv_s(name, value ? value : "");
#else
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace launcher::testing
