#pragma once
// Paths that come from data files may use "\" or "/": these helpers accept both and always join with "/".
#include <string>

namespace platform {

// Turns every "\" into "/" and folds runs of separators into one (a leading "//" is kept as "/").
std::string NormalizePath(const std::string& path);

// Joins two parts with exactly one "/". An absolute second part replaces the first.
std::string JoinPath(const std::string& first, const std::string& second);

// Last element of a path ("a/b/c.txt" -> "c.txt"), either separator.
std::string FileNameOf(const std::string& path);

// Everything before the last separator ("a/b/c.txt" -> "a/b"); "" when there is none.
std::string FolderOf(const std::string& path);

// True when the file or folder exists.
bool PathExists(const std::string& path);

} // namespace platform
