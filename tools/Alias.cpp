/*
 * Wraps the data layer's alias-file reader and writer so that its Exception type reaches callers
 * as std::runtime_error, the error type the tool reports; DefaultConfigFile only forwards.
 */
#include "tools/DbAdmin.h"

#include "platform/core/Exceptions.h"
#include "platform/data/AliasFile.h"

#include <stdexcept>

namespace dbadmin {

QString DefaultConfigFile() {
    return AliasConfigFile();
}

void RegisterAlias(const QString& configFile, const QString& alias, const QString& folder) {
    try {
        WriteAlias(configFile, alias, folder);
    } catch (const Exception& e) {
        throw std::runtime_error(e.what());
    }
}

bool FindAlias(const QString& configFile, const QString& alias, QString* folder) {
    try {
        return ReadAliasFolder(configFile, alias, folder);
    } catch (const Exception& e) {
        throw std::runtime_error(e.what());
    }
}

} // namespace dbadmin
