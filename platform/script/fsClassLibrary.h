#pragma once

// The objects behind the script classes TStrings/TStringList and
// TStream/TMemoryStream/TFileStream, so that C++ handlers of other classes
// can take and give them.

#include "foundation/LivenessToken.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>

#include <memory>

// A list whose lines live elsewhere (a query's SQL text) overrides Pull and
// Push: every TStrings member pulls the lines before it works and pushes
// them after, and C++ code that reads another list's Items pulls first.
class TfsStrings {
public:
    virtual ~TfsStrings() = default;
    virtual void Pull() {}
    virtual void Push() {}

    QStringList Items;
    bool WriteBOM = true;
    bool Sorted = false;
    QChar Delimiter = QLatin1Char(',');

    // Lines joined by CR LF, each line ended by one (the class library's Text).
    QString Text() const;
    void SetText(const QString& text);
    int Add(const QString& s);

    TLivenessToken LivenessToken;
};

class TfsStream {
public:
    // A memory stream; its bytes live in the stream.
    TfsStream();
    // A stream over a device the stream owns (a file).
    explicit TfsStream(std::unique_ptr<QIODevice> device);
    ~TfsStream();
    QIODevice* Device() const { return m_device.get(); }
    // The whole content of a memory stream; empty for other streams.
    QByteArray Bytes() const;
    bool IsMemory() const { return m_memory; }
    void Clear();

    TLivenessToken LivenessToken;

private:
    std::unique_ptr<QByteArray> m_buffer;
    std::unique_ptr<QIODevice> m_device;
    bool m_memory = false;
};
