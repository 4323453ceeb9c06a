/*
 * Builds a multipart form body from a list of parts with libcurl's MIME interface. BuildFormParts
 * obtains the body from MultipartForm, then adds in-memory contents directly and files through
 * AddFileContents. Files are not loaded here: libcurl reads, rewinds and closes them through the
 * three callbacks, which share the FILE pointer. After an error the parts already added stay in
 * the form, whose destructor frees them.
 */
#include "foundation/HttpMultipart.h"

#include "foundation/StringUtils.h"

#include <curl/curl.h>

#include <cstdio>
#include <io.h>

namespace Utils {

namespace {

size_t ReadPartFile(char* buffer, size_t size, size_t count, void* file)
{
    const size_t read = std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
    // A return of 0 tells libcurl that the data has ended, so a read error must abort instead or
    // it would pass for the end of the file.
    if (read == 0 && std::ferror(static_cast<FILE*>(file)))
        return CURL_READFUNC_ABORT;
    return read;
}

int SeekPartFile(void* file, curl_off_t offset, int origin)
{
    // Lets libcurl rewind when it has to send the body again, for example after a redirect. The
    // 64-bit seek covers files over 2 GiB.
    return _fseeki64(static_cast<FILE*>(file), offset, origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

void ClosePartFile(void* file)
{
    std::fclose(static_cast<FILE*>(file));
}

// The last component of a path, for the part's file name.
std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

int AddFileContents(curl_mimepart* part, const char* ansiPath)
{
    // The path is opened as wide text so that a name outside the ANSI code page's reach, once
    // converted, still finds its file; the name sent is UTF-8, the web service's text encoding.
    const std::wstring path = AnsiToWide(ansiPath ? ansiPath : "");
    FILE* file = path.empty() ? nullptr : _wfopen(path.c_str(), L"rb");
    if (!file)
        return CURLE_READ_ERROR;
    const long long size = _filelengthi64(_fileno(file));
    // A size of -1 would mean "unknown" to libcurl, so a failed length query stops here.
    if (size < 0) {
        std::fclose(file);
        return CURLE_READ_ERROR;
    }
    // From here on libcurl owns the file and closes it with the part.
    if (curl_mime_data_cb(part, size, ReadPartFile, SeekPartFile, ClosePartFile, file) != CURLE_OK) {
        std::fclose(file);
        return CURLE_OUT_OF_MEMORY;
    }
    // Failures from here on return without fclose, since the part closes the file when the form is
    // freed and a second close would be an error.
    if (curl_mime_filename(part, WideToUtf8(FileNameOf(path)).c_str()) != CURLE_OK)
        return CURLE_OUT_OF_MEMORY;
    curl_slist* header = curl_slist_append(nullptr, "Content-Transfer-Encoding: binary");
    // The last argument, 1, gives the list to the part, so it is freed here only when that
    // handover fails.
    if (!header || curl_mime_headers(part, header, 1) != CURLE_OK) {
        curl_slist_free_all(header);
        return CURLE_OUT_OF_MEMORY;
    }
    return CURLE_OK;
}

} // namespace

MultipartForm::~MultipartForm()
{
    if (m_mime)
        curl_mime_free(m_mime);
}

curl_mime* MultipartForm::Create(CURL* curl)
{
    // The body is created once; later calls return the same one and ignore their handle.
    if (!m_mime)
        m_mime = curl_mime_init(curl);
    return m_mime;
}

int BuildFormParts(MultipartForm& form, CURL* curl, const std::vector<std::shared_ptr<PostData>>& parts)
{
    curl_mime* mime = form.Create(curl);
    if (!mime)
        return CURLE_OUT_OF_MEMORY;

    for (const auto& entry : parts) {
        if (!entry)
            continue;
        curl_mimepart* part = curl_mime_addpart(mime);
        if (!part)
            return CURLE_OUT_OF_MEMORY;
        curl_mime_name(part, entry->name.c_str());
        if (!entry->contentType.empty())
            curl_mime_type(part, entry->contentType.c_str());

        switch (entry->kind) {
        case PostData::KindData:
        case PostData::KindBuffer: {
            // Null data or a length of 0 or less becomes an empty part. curl_mime_data copies the
            // bytes, so the entry need not outlive this call.
            const bool hasData = entry->data && entry->length > 0;
            const CURLcode added = curl_mime_data(part, hasData ? static_cast<const char*>(entry->data) : "",
                                                  hasData ? static_cast<size_t>(entry->length) : 0);
            if (added != CURLE_OK)
                return CURLE_OUT_OF_MEMORY;
            break;
        }
        case PostData::KindFile: {
            // For a file, data holds the path as zero-terminated ANSI text, and length is not
            // used.
            const int added = AddFileContents(part, static_cast<const char*>(entry->data));
            if (added != CURLE_OK)
                return added;
            break;
        }
        default:
            break;
        }
    }
    return CURLE_OK;
}

} // namespace Utils
