#pragma once

#include <QString>
#include <exception>
#include <string>

// "<name>: <message>", the form of an error that a component reports; the
// message alone when the component has no name.
inline QString PrefixedWithName(const QString& name, const QString& message) {
    return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
}

// The platform's exception family. Every error that reaches the user carries
// its text in Message; EAbort is the silent abort that ends an operation
// without any message.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : Message(std::move(message)), utf8_(Message.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }

    QString Message;

private:
    std::string utf8_;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Errors that come from the storage engine itself (SQL errors, I/O, busy file).
class EDBEngineError : public EDatabaseError {
public:
    explicit EDBEngineError(QString message, bool inUse = false)
        : EDatabaseError(std::move(message)), InUse(inUse) {}
    // The same error with a component's name before its text.
    EDBEngineError WithContext(const QString& context) const {
        return EDBEngineError(PrefixedWithName(context, Message), InUse);
    }

    // Another program holds the file's lock: trying again later may succeed.
    bool InUse;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// The text an exception shows the user.
inline QString MessageOf(const std::exception& error) {
    auto* own = dynamic_cast<const Exception*>(&error);
    return own ? own->Message : QString::fromUtf8(error.what());
}

[[noreturn]] inline void Abort() {
    throw EAbort();
}
