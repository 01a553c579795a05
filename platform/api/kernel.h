// KERNEL services: memory blocks, files with DOS paths, profile files, module, clock and strings.
#pragma once

#include <cstdarg>

#include "wintypes.h"

// ---- Global memory -------------------------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Resizes a block; its contents move, so pointers from an earlier lock are void. Returns 0 on failure,
// leaving the block as it was. Fails on a locked block unless it keeps its size or shrinks.
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);  // nonzero while the block stays locked
HGLOBAL GlobalFree(HGLOBAL h);  // 0 on success, else h
DWORD GlobalSize(HGLOBAL h);
UINT GlobalFlags(HGLOBAL h);  // low byte: lock count
DWORD GlobalCompact(DWORD minFree);  // largest block that could be had now

// ---- Local memory --------------------------------------------------------------------------------------
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

// Local blocks are at most 64 KB, as in a real local heap.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags);
void* LocalLock(HLOCAL h);
BOOL LocalUnlock(HLOCAL h);
HLOCAL LocalFree(HLOCAL h);  // 0 on success
UINT LocalSize(HLOCAL h);

// ---- Files ---------------------------------------------------------------------------------------------
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_COMPAT = 0x0000;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_SHARE_DENY_READ = 0x0030;
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_VERIFY = 0x0400;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_REOPEN = 0x8000;

constexpr int OFS_MAXPATHNAME = 128;

struct OFSTRUCT {
    BYTE cBytes = sizeof(OFSTRUCT);
    BYTE fFixedDisk = 1;
    UINT nErrCode = 0;
    BYTE reserved[4] = {};
    char szPathName[OFS_MAXPATHNAME] = {};  // the full DOS path of the file, upper-cased
};

// Opens, creates, tests or deletes a file named by a DOS path (or a host path). The OFSTRUCT receives the full
// DOS path, upper-cased; a full path that does not fit its 127 characters fails (nErrCode 3) rather than
// being cut. OF_EXIST and OF_DELETE leave nothing open and return 1, which is never a file handle; OF_PARSE
// only fills in the path and returns 0; OF_REOPEN opens the path already in the OFSTRUCT. On failure the
// result is HFILE_ERROR and nErrCode holds the DOS error: 2 file not found, 3 path not found, 4 no handle
// left, 5 access denied (also for a folder), 15 no such drive.
HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style);
HFILE _lopen(LPCSTR name, int mode);
HFILE _lcreat(LPCSTR name, int attribute);
UINT _lread(HFILE f, void* buffer, UINT count);         // bytes read, 0xFFFF on error
UINT _lwrite(HFILE f, const void* buffer, UINT count);  // bytes written, 0xFFFF on error; bytes held back
                                                        // that meet a full disk fail a later write or _lclose;
                                                        // 0 bytes end the file at the position, as in DOS
// Origins of _llseek: the offset counts from the start of the file, the current position or the end.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;
LONG _llseek(HFILE f, LONG offset, int origin);         // new position, -1 on error
HFILE _lclose(HFILE f);                                 // 0, or HFILE_ERROR
constexpr UINT HFILE_IO_ERROR = 0xFFFF;

// Why the last failed _lwrite, _lclose or replacement call failed, as a DOS error code; 0 when none has.
constexpr UINT FERR_PATH_NOT_FOUND = 3;
constexpr UINT FERR_TOO_MANY_FILES = 4;
constexpr UINT FERR_ACCESS_DENIED = 5;
constexpr UINT FERR_INVALID_HANDLE = 6;
constexpr UINT FERR_WRITE_FAULT = 29;
constexpr UINT FERR_DISK_FULL = 39;
constexpr UINT FERR_FILE_TOO_LARGE = 223;
UINT GetFileError();

// A save that never destroys the file it replaces. OpenReplacement gives a handle for writing a new file in
// the target's folder (the target need not exist); the target stays as it was until CommitReplacement,
// which flushes the new file to the disk and puts it in the target's place in one step (a link is followed,
// and the new file keeps the old one's permissions). A failed commit, AbandonReplacement, or a process
// ending first leaves the target as it was and no new file behind. A device (such as a printer port) is
// written directly. OpenReplacement fails as OpenFile does (nErrCode); both report through GetFileError. A
// write past the process's file size limit fails (FERR_FILE_TOO_LARGE) instead of ending the process.
HFILE OpenReplacement(LPCSTR name, OFSTRUCT* of);
BOOL CommitReplacement(HFILE f);
void AbandonReplacement(HFILE f);

// ---- Profiles ------------------------------------------------------------------------------------------
// WIN.INI and private INI files live in the Windows directory; a private file named without a path is
// taken from there (its name matched ignoring case). Sections and keys compare case-insensitively; the
// first section of a name counts; one pair of quotes around a value is dropped on reading; writing keeps the
// rest of the file and replaces it atomically. A 0 key deletes the section, a 0 value the key; a 0 key on
// reading lists the section's keys, a 0 section lists the sections. GetPrivateProfileInt gives the value's
// leading decimal number in 16 bits (0 when there is none), the default when the key is absent or empty.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size);
int GetProfileInt(LPCSTR section, LPCSTR key, int def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetWindowsDirectory(LPSTR out, UINT size);

// ---- Module, mode, clock -------------------------------------------------------------------------------
constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_LARGEFRAME = 0x0100;
constexpr DWORD WF_SMALLFRAME = 0x0200;

DWORD GetWinFlags();  // protected mode unless the platform runs in real mode
int GetModuleFileName(HINSTANCE inst, LPSTR out, int size);
// Library modules are the platform's own drivers, found by their name without folder or extension
// ("PDFPRINT.DRV" and "pdfprint" name one module). LoadLibrary gives a number below 32 when there is no such
// module; GetProcAddress gives nullptr for an entry the module does not export.
HINSTANCE LoadLibrary(LPCSTR fileName);
void FreeLibrary(HINSTANCE module);
HINSTANCE GetModuleHandle(LPCSTR name);
FARPROC GetProcAddress(HINSTANCE module, LPCSTR entry);
DWORD GetCurrentTime();  // milliseconds, from the host clock
DWORD GetTickCount();

// ---- Strings -------------------------------------------------------------------------------------------
// wsprintf writes at most `size` bytes including the terminating 0, cutting the text where it must;
// it returns the number of characters stored. Conversions: %d %i %u %x %X %c %s %ls %%, the l prefix,
// flags '-', '0' and '#', widths and precisions. Without 'l' a number is 16 bits (int16_t/uint16_t, promoted
// to int); with 'l' it is 32 bits (int32_t/uint32_t). AnsiUpper/AnsiLower change ASCII letters only, so
// UTF-8 names on the host pass through unchanged.
int wvsprintfN(LPSTR out, size_t size, LPCSTR format, va_list args);
int wsprintfN(LPSTR out, size_t size, LPCSTR format, ...);
template <size_t N>
int wsprintf(char (&out)[N], LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfN(out, N, format, args);
    va_end(args);
    return n;
}
template <size_t N>
int wvsprintf(char (&out)[N], LPCSTR format, va_list args) {
    return wvsprintfN(out, N, format, args);
}

LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrlen(LPCSTR s);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
