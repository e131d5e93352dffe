#pragma once

#include <QString>

// The engine's alias file, read by the program and written by the admin tool
// under one rule: lines are trimmed; blank lines and lines starting with ';'
// or '#' are comments; "[name]" opens a section (names compared without
// case); "PATH=" in a section gives its folder as UTF-8 text, with one pair of
// surrounding quotes removed.

// DBENGINE_CONFIG, else $XDG_CONFIG_HOME/dbengine/aliases.ini (~/.config/...
// by default).
QString AliasConfigFile();

// Gives the folder of an alias; false when the file or the alias in it is
// missing. Throws EDatabaseError when the file exists but cannot be read.
bool ReadAliasFolder(const QString& configFile, const QString& alias, QString* folder);

// Adds or replaces the section [alias] with the single line PATH=<absolute
// folder>, keeping every other line of the file, and saves it whole. Aliases
// and folders that the reader would not give back unchanged (line breaks,
// surrounding blanks or quotes, brackets in a name) are refused with
// EDatabaseError, as are files that cannot be written.
void WriteAlias(const QString& configFile, const QString& alias, const QString& folder);
