/*
 * Sets the name and the scheduling priority of the calling thread only, with a separate path on
 * Apple platforms and on Linux.
 */
#include "tovel/threads.hpp"

#include <pthread.h>
#if defined(__APPLE__)
#include <pthread/qos.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <string>

namespace tovel::threads {

// Linux accepts at most 15 bytes plus the terminator, so longer names are cut first.
void set_name(std::string_view name) {
#if defined(__APPLE__)
    ::pthread_setname_np(std::string(name).c_str());
#else
    ::pthread_setname_np(::pthread_self(), std::string(name.substr(0, 15)).c_str());
#endif
}

void lower_priority() {
#if defined(__APPLE__)
    ::pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#else
    // On Linux a nice value belongs to one thread.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

}  // namespace tovel::threads
