#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace talvor::test {

// While it lives no further file can be opened, as when a process has used up its file
// descriptors: the limit is lowered to the lowest free descriptor.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_previous);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        rlimit lowered = m_previous;
        lowered.rlim_cur = rlim_t(lowest);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsUsedUp() { ::setrlimit(RLIMIT_NOFILE, &m_previous); }
    DescriptorsUsedUp(const DescriptorsUsedUp &) = delete;
    DescriptorsUsedUp &operator=(const DescriptorsUsedUp &) = delete;

private:
    rlimit m_previous{};
};

} // namespace talvor::test
