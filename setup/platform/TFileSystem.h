#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Script paths may use "\" like "/"; this turns them into native paths at the
// file-system boundary.
std::string nativePath(std::string_view scriptPath);

// Folder text with a trailing "/" (empty stays empty).
std::string withTrailingSlash(std::string_view folder);
std::string joinPath(std::string_view folder, std::string_view name);
std::string folderOf(std::string_view path);   // with trailing "/", empty when there is none
std::string fileNameOf(std::string_view path);

bool fileExists(const std::string& path);   // a regular file (links followed)
bool folderExists(const std::string& path); // a directory (links followed)
bool pathExists(const std::string& path);   // anything, links not followed

// Creates the folder and its missing parents. Returns false on failure.
bool makeFolders(const std::string& path, unsigned mode = 0755);

bool readWholeFile(const std::string& path, std::string& out);

// Writes to a temporary file beside the target and renames it over the target,
// so a reader never sees half a file and a failed write leaves the old one.
// `durable` waits for the data to reach the disk; files of a run's own
// temporary folder skip that.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644, bool durable = true);

bool copyFileAtomically(const std::string& from, const std::string& to, bool durable = true);

// Removes the contents of a folder; symbolic links are removed, never followed.
void removeFolderContents(const std::string& folder);
// Contents three times over (for files a virus scanner held on to), then the folder.
void removeFolderTree(const std::string& folder);

std::vector<std::string> listFolder(const std::string& folder);

} // namespace ostrel
