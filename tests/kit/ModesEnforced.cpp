/*
 * Sets aside the two capabilities that pass over file modes by clearing them from the calling
 * thread's effective set with raw capget and capset calls, and keeps the earlier effective words
 * for the destructor. The permitted set is left as it was, so the destructor can raise them again.
 */
#include "ModesEnforced.h"

#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TestKit {

namespace {

// The capabilities of the calling thread; capabilities are the thread's own, not the process's.
bool getCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ModesEnforced::ModesEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!getCaps(data))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // CAP_TO_INDEX picks which 32-bit word of the version 3 pair holds a capability, and
    // CAP_TO_MASK picks its bit in that word.
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    m_bEnforced = setCaps(data);
}

ModesEnforced::~ModesEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!m_bEnforced || !getCaps(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    setCaps(data);
}

} // namespace TestKit
