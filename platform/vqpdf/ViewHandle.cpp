/*
 * Makes the handle's event, and frees both once the last reference is dropped.
 */
#include "platform/vqpdf/ViewHandle.h"

vqpdf_view::vqpdf_view() : gone(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

vqpdf_view::~vqpdf_view()
{
    if (gone)
        CloseHandle(gone);
}

namespace vqpdf {

void ReleaseHandle(vqpdf_view* handle)
{
    if (handle->refs.fetch_sub(1) == 1)
        delete handle;
}

} // namespace vqpdf
