#include "classroomserver/RequestUri.h"

#include <event2/http.h>
#include <event2/keyvalq_struct.h>

bool SplitRequestUri(const std::string& uri, std::string& path, QueryMap& query)
{
    path.clear();
    query.clear();
    if (uri.empty() || uri[0] != '/')
        return false;
    const size_t mark = uri.find('?');
    if (mark == std::string::npos)
        return true;
    path = uri.substr(1, mark - 1);

    evkeyvalq arguments;
    // libevent initialises the list, and clears the list itself when an argument is malformed, which leaves the query empty.
    evhttp_parse_query_str(uri.c_str() + mark + 1, &arguments);
    for (const evkeyval* entry = arguments.tqh_first; entry != nullptr; entry = entry->next.tqe_next)
        query[entry->key] = entry->value;
    evhttp_clear_headers(&arguments);
    return true;
}
