/*
 * Copies the name between double quotes, doubling those inside: a"b becomes "a""b".
 */
#include "store/sql_identifier.h"

namespace store {

std::string quoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

}  // namespace store
