#pragma once
// Files refused to this thread as their modes say, also when the tests run as root.

namespace TestKit {

// While it lives, the thread that made it (and the threads it starts) may read or write a file only as the file's
// mode allows its owner, group or others: the capabilities that pass over modes are set aside, which root holds.
class ModesEnforced
{
public:
    ModesEnforced();
    ~ModesEnforced();
    ModesEnforced(const ModesEnforced&) = delete;
    ModesEnforced& operator=(const ModesEnforced&) = delete;

    // Whether the capabilities could be set aside (or the thread held none).
    bool isEnforced() const { return m_bEnforced; }

private:
    // The effective capabilities before, restored by the destructor.
    unsigned m_effective[2] = {};
    bool m_bEnforced = false;
};

} // namespace TestKit
