// The database manager, as far as the life-table engine reaches it: the
// current database's type and number, and the database itself.
#pragma once

#include <cstdint>

class TLMDatabase;

class DbMgr
{
public:
    virtual ~DbMgr() = default;

    // 0 protected, 1 user-defined, 2 sensitivity analysis; -1 when no
    // database is current.
    int16_t GetCurrentDbType() const { return m_currentDbType; }
    // Counted from 1 within its type; -1 when no database is current.
    int16_t GetCurrentDbNumber() const { return m_currentDbNumber; }

    // The database of that type and number (a negative value stands for
    // the current one), owned by the manager.
    virtual TLMDatabase *GetDatabase(int16_t type, int16_t number) = 0;

protected:
    int16_t m_currentDbNumber = -1;
    int16_t m_currentDbType = -1;
};
