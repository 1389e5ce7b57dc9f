/* The archive library's C interface, as the setup engine loads it at run time. */
#ifndef OQA_H
#define OQA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OQA_EXPORT __attribute__((visibility("default")))

/* Error codes of GetLastArchiveError. */
enum {
    OQA_OK = 0,
    OQA_ERROR_NOT_FOUND = 1001,    /* "The archive file was not found" */
    OQA_ERROR_ILLEGAL_PATH = 1002, /* "Illegal path used in a wildcard expression" */
    OQA_ERROR_CANNOT_OPEN = 1003,  /* "The archive cannot be opened: unsupported archive or incorrect password" */
    OQA_ERROR_UNSAFE_ENTRY = 1004, /* an entry would be written outside the target folder */
    OQA_ERROR_DAMAGED = 1005,      /* the archive's data cannot be read */
    OQA_ERROR_WRITE = 1006,        /* the target cannot be written */
    OQA_ERROR_CANCELLED = 1007,    /* a callback asked to stop */
    OQA_ERROR_ARGUMENT = 1008
};

/* Overwrite callback results. */
enum { OQA_OVERWRITE_CANCEL = 0, OQA_OVERWRITE_SKIP = 1, OQA_OVERWRITE_REPLACE = 4 };

/* Fills `buffer` (size bytes) with a password; returns 1 when it did, 0 for none. */
typedef int (*OqaPasswordCallback)(char* buffer, int size);
/* Progress of an extraction: bytes done of total; return 1 to go on, 0 to stop. */
typedef int (*OqaProgressCallback)(const char* entryName, int64_t done, int64_t total);
/* Asked before each entry; return 1 to go on, 0 to stop. */
typedef int (*OqaQueryCallback)(const char* entryName);
/* Asked when a target file exists: OQA_OVERWRITE_REPLACE, _SKIP or _CANCEL. */
typedef int (*OqaOverwriteCallback)(const char* targetPath);

typedef struct OqaEntry {
    const char* name;
    int64_t packedSize; /* -1 when the format does not say */
    int64_t size;
    int64_t time;        /* seconds since 1970 */
    uint32_t attributes; /* POSIX mode bits */
} OqaEntry;

/* Extracts the listed entries (all when entryCount is 0) into targetFolder.
   Non-zero on success. Entries that would land outside the target (absolute
   names, "..", links pointing out) fail the whole extraction before anything
   is written. */
OQA_EXPORT int ExtractArchive(const char* archivePath, int mode, const char* targetFolder, const char* const* entryNames,
                              int entryCount, int flag, const char* password, OqaPasswordCallback passwordCallback,
                              OqaProgressCallback progressCallback, OqaQueryCallback queryCallback,
                              OqaOverwriteCallback overwriteCallback);

OQA_EXPORT int GetLastArchiveError(int reserved);

/* A readable text for the last error of this thread (never null). */
OQA_EXPORT const char* GetLastArchiveErrorText(int reserved);

OQA_EXPORT void* OpenListArchive(const char* archivePath, int reserved1, OqaPasswordCallback passwordCallback, int reserved2,
                                 int reserved3, int reserved4, const char* password, OqaEntry** entries, int* entryCount);

OQA_EXPORT void CloseListArchive(void* listHandle);

#ifdef __cplusplus
}
#endif

#endif
