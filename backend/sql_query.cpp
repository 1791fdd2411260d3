/*
 * Maps std::optional to nullable columns in both directions: an empty optional binds NULL, and
 * NULL reads back as nullopt, which keeps an empty string distinct from no value. A null still
 * takes its parameter's turn.
 */
#include "backend/sql_query.h"

namespace gameserver {

SqlQuery& SqlQuery::bindOrNull(const std::optional<std::string>& text) {
    if (text) return bind(std::string_view(*text));
    statement_.bindNull();
    return *this;
}

SqlQuery& SqlQuery::bindBlobOrNull(const std::optional<std::string>& bytes) {
    if (bytes) return bindBlob(std::string_view(*bytes));
    statement_.bindNull();
    return *this;
}

std::optional<std::string> SqlQuery::optionalText(int column) const {
    if (statement_.isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<int64_t> SqlQuery::optionalInteger(int column) const {
    if (statement_.isNull(column)) return std::nullopt;
    return integer(column);
}

}  // namespace gameserver
