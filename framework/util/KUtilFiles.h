// The toolbox's paths, folders and whole files: the writable place for a document, the
// working directory, folder creation, removal and copying, UTF-8 text files, and one key of
// one section of an INI file. File system failures pass to the caller as exceptions
// (std::filesystem::filesystem_error, KDirectoryNotFoundError) unless said otherwise.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/util/KDirectoryNotFoundError.h"

namespace Kavro::KUtil {

// Where the application may write `filename`: beside the data folder on desktop builds, in
// the persistent data folder's parent on Android, in "Documents" beside the application
// folder on iOS.
std::string pathForDocumentsFile(std::string_view filename);

// The process's working directory.
std::string CurrentDirectory();
void SetCurrentDirectory(const std::string& path);

// Creates the folder, with missing parents, unless it exists.
void CreateFolder(const std::string& folder);
bool ExistsFolder(const std::string& folder);
// Deletes the folder when it exists; its contents too when `recursive` (a folder that is not
// empty is otherwise an error).
void DeleteFolder(const std::string& folder, bool recursive);
// The folder part of a path ("" when there is none).
std::string GetFolderName(std::string_view fullname);

namespace internal {
std::string CombinePathParts(std::initializer_list<std::string_view> paths);
}
// The parts joined with "/"; empty parts are skipped and an absolute part starts over.
template <class... Parts>
std::string CombinePath(const Parts&... paths) {
    return internal::CombinePathParts({std::string_view(paths)...});
}

// Copies every file of the source folder into the destination (created when missing),
// replacing files of the same name; with `copySubDirs`, every subfolder as well. A missing
// source is a KDirectoryNotFoundError.
void DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName, bool copySubDirs);

// Writes (replacing) or reads a whole UTF-8 text file; a leading byte order mark is dropped
// when reading.
void WriteAllText(const std::string& filename, std::string_view text);
std::string ReadAllText(const std::string& filename);

// One key of one section of an INI file ("[section]" lines, "key=value" lines, ";" or "#"
// comments; names match without regard to ASCII case). Writing creates the file, the section
// or the key as needed and keeps every other line; it gives false, with an error line, when
// the file cannot be written. Reading gives at most 255 characters, `def` when the file,
// section or key is absent.
bool WriteIniString(std::string_view section, std::string_view key, std::string_view val,
                    const std::string& filePath);
std::string ReadIniString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& filePath);

} // namespace Kavro::KUtil
