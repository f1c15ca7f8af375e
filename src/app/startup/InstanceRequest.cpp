/*
 * Converts between lists of file paths and the frame one start sends another. handedOver sorts a
 * start's files into absolute paths and the rest, frame packs absolute paths behind a length
 * header, and announcedLength and read take the two halves of such a frame apart again. Sender and
 * receiver are separate processes, so both sides depend on the same key and header size.
 */
#include "app/startup/InstanceRequest.h"

#include "platform/files/DocumentPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace zorv::InstanceRequest {
namespace {

namespace fs = std::filesystem;

const QString bytesKey = QStringLiteral("path_bytes");

bool acceptable(const QByteArray& path)
{
    // An empty path fails the first test. A NUL is refused because file system calls stop at it,
    // so "/a\0b" would name "/a".
    return path.startsWith('/') && !path.contains('\0');
}

// Each entry of "path_bytes" is the path's bytes in base64.
std::optional<QByteArray> fromBase64(const QJsonValue& entry)
{
    if (!entry.isString())
        return std::nullopt;
    const QString text = entry.toString();
    // Checked before toLatin1, which cannot represent every character and would alter such text
    // instead of failing.
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace

QByteArray frame(const std::vector<fs::path>& files)
{
    QJsonArray bytes;
    for (const fs::path& file : files) {
        const QByteArray path(file.c_str(), qsizetype(file.native().size()));
        bytes.append(QString::fromLatin1(path.toBase64()));
    }
    const QByteArray body = QJsonDocument(QJsonObject{{bytesKey, bytes}}).toJson(QJsonDocument::Compact);
    // The length counts the body alone, not these four bytes: the empty list's 17-byte body gives
    // 00 00 00 11.
    QByteArray framed(headerBytes, '\0');
    qToBigEndian<quint32>(quint32(body.size()), framed.data());
    return framed + body;
}

std::uint32_t announcedLength(const QByteArray& header)
{
    return qFromBigEndian<quint32>(header.constData());
}

std::optional<std::vector<fs::path>> read(const QByteArray& body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(bytesKey);
    if (!list.isArray())
        return std::nullopt;
    std::vector<fs::path> files;
    for (const QJsonValue& entry : list.toArray()) {
        const std::optional<QByteArray> path = fromBase64(entry);
        // One bad entry refuses the whole request, so a caller never gets part of a list. An empty
        // array passes and yields an empty vector, which differs from nothing.
        if (!path || !acceptable(*path))
            return std::nullopt;
        files.emplace_back(path->toStdString());
    }
    return files;
}

Paths handedOver(const std::vector<fs::path>& files)
{
    Paths paths;
    for (const fs::path& file : files) {
        if (file.empty())
            continue;
        // A name that cannot be made absolute comes back as it was given.
        const fs::path absolute = DocumentPath::absolute(file);
        (absolute.is_absolute() ? paths.absolute : paths.leftOut).push_back(absolute);
    }
    return paths;
}

} // namespace zorv::InstanceRequest
