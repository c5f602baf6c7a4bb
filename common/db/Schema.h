// The five tables of the data source and the indexes their statements need,
// as statements that create what is missing. Names are the tables' and
// columns' own; the engines match them without regard to case.
#pragma once

#include <QStringList>

namespace brenvik {

class Schema
{
public:
    enum class Dialect
    {
        SQLite,
        PostgreSQL
    };

    static QStringList statements(Dialect dialect);
    static QStringList tableNames();
};

} // namespace brenvik
