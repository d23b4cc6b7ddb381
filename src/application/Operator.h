#pragma once

// The logged-in operator as far as the rights check needs it. The object starts as an administrator
// with no slot loaded, so a run without a log-in passes every right.
inline constexpr int OPERATOR_RIGHT_COUNT = 6;

class COperator {
public:
    virtual ~COperator() = default;

    bool GetRight(int n) const { return n >= 0 && n < OPERATOR_RIGHT_COUNT && m_anRights[n] != 0; }
    bool IsAdministrator() const { return m_bAdministrator != 0; }
    // Any right 0-5 when no slot is selected or for an administrator, else the operator's own flag.
    bool CanDo(int n) const {
        if (n < 0 || n >= OPERATOR_RIGHT_COUNT)
            return false;
        return m_nIndex == -1 || IsAdministrator() || GetRight(n);
    }

    int m_nIndex = -1; // slot 0-19, -1 none selected
    int m_anRights[OPERATOR_RIGHT_COUNT] = {};
    int m_bAdministrator = 1;
};
