#pragma once

// Why the last download of a material failed, in words for the teacher: the cache thread notes it before
// the download's last report goes out, and the material's row, which shows the failed mark on that
// report, shows the reason in its tooltip. Any thread.

#include <string>

void NoteDownloadFailure(const std::string& materialId, const std::wstring& reason);
void ForgetDownloadFailure(const std::string& materialId);
// The reason noted for the material, "" when none is.
std::wstring DownloadFailureOf(const std::string& materialId);
