#pragma once
// Sets the record database's process-wide lock wait for one scope and restores
// the one before, also when an assertion leaves the scope early. For the tests
// that link the record database.
#include "Tabula.h"

namespace duvo::test {

class LockTimeoutGuard {
public:
    explicit LockTimeoutGuard(int milliseconds) : m_previous(CTabula::lockTimeout()) {
        CTabula::setLockTimeout(milliseconds);
    }
    ~LockTimeoutGuard() { CTabula::setLockTimeout(m_previous); }
    LockTimeoutGuard(const LockTimeoutGuard&) = delete;
    LockTimeoutGuard& operator=(const LockTimeoutGuard&) = delete;

private:
    int m_previous;
};

}  // namespace duvo::test
