#pragma once

// The window of an Office document or a PDF: the material's cached file (downloaded first when it is
// missing) opened in its document viewer over the whole window.

#include "interaction/OpenResWnd.h"

#include <string>

class COpenDocWnd : public COPenResWnd {
public:
    COpenDocWnd(CourseResPtr resource, ResWndOwner* owner);

    void OnInitialUpdate() override;

    const std::wstring& GetDocumentPath() const { return m_documentPath; }

private:
    std::wstring m_documentPath;
};
