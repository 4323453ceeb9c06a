// The document viewer's C interface: the four functions vqpdf.dll exports. The program loads the
// library by name and looks the functions up; the typedefs below name their pointer types.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The C calling convention keeps the exported names undecorated on 32-bit and 64-bit Windows
// (vqpdf.def lists them as they stand).
#define VQPDF_API __cdecl

// One open document view; null when an open failed.
typedef struct vqpdf_view* VQPDF_HANDLE;

// Prepares the library (window class, fonts, renderer). Nonzero on success; calling it again after
// a success is harmless.
unsigned char VQPDF_API sumart_init(void);

// Opens the PDF file at path and shows it as a child of parent inside rect (the parent's client
// coordinates). Returns null for a file it cannot show: another format, a broken, encrypted or
// empty document, or a library that was not initialised. Call on the thread that owns parent.
VQPDF_HANDLE VQPDF_API sumart_open(const wchar_t* path, HWND parent, RECT rect);

// Gives the view the keyboard focus. Any thread may call it: the view's own thread does the work.
void VQPDF_API sumart_focus(VQPDF_HANDLE view);

// Closes the view and frees it; the handle is not used afterwards. Any thread may call it: the
// view's own thread destroys the window, and the call returns when it is gone.
void VQPDF_API sumart_close(VQPDF_HANDLE view);

typedef unsigned char(VQPDF_API* VQPDF_INIT_FN)(void);
typedef VQPDF_HANDLE(VQPDF_API* VQPDF_OPEN_FN)(const wchar_t*, HWND, RECT);
typedef void(VQPDF_API* VQPDF_FOCUS_FN)(VQPDF_HANDLE);
typedef void(VQPDF_API* VQPDF_CLOSE_FN)(VQPDF_HANDLE);

#ifdef __cplusplus
}
#endif
