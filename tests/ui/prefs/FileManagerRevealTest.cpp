// Showing a file through the desktop's file manager, against a stand-in file
// manager on a private D-Bus connection: what it is asked, and when the file
// counts as not shown.

#include "ui/prefs/FileManagerReveal.h"

#include "support/MainLoop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace zorv {
namespace {

// Takes ShowItems, answers it and records the URIs it was asked for.
class FakeFileManager : public QDBusVirtualObject {
public:
    QStringList shown;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.FileManager1") ||
            message.member() != QStringLiteral("ShowItems") || message.arguments().isEmpty())
            return false;
        shown += message.arguments().front().toStringList();
        connection.send(message.createReply());
        return true;
    }
};

// A peer-to-peer connection to a server in this process, on which a file
// manager may serve the file manager's object path.
class PeerBus {
public:
    explicit PeerBus(bool withFileManager)
        : server_(QStringLiteral("unix:dir=") + folder_.path())
    {
        QObject::connect(&server_, &QDBusServer::newConnection, &server_, [this, withFileManager](const QDBusConnection& c) {
            served_ = c;
            if (withFileManager)
                served_->registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager);
        });
        client_ = QDBusConnection::connectToPeer(server_.address(), QStringLiteral("reveal-test"));
        test::runMainLoopUntil([this] { return served_.has_value(); });
    }
    ~PeerBus()
    {
        QDBusConnection::disconnectFromPeer(QStringLiteral("reveal-test"));
        if (served_)
            QDBusConnection::disconnectFromPeer(served_->name());
    }

    bool ready() const { return served_.has_value() && client_.isConnected(); }
    const QDBusConnection& client() const { return client_; }

    FakeFileManager fileManager;

private:
    QTemporaryDir folder_;
    QDBusServer server_;
    std::optional<QDBusConnection> served_;
    QDBusConnection client_{QStringLiteral("unset")};
};

TEST(FileManagerReveal, AFileManagerThatTakesTheRequestShowsTheFileByItsUri)
{
    PeerBus bus(true);
    ASSERT_TRUE(bus.ready());
    bool notShown = false;
    // A name that is not UTF-8 goes as its bytes, percent-encoded.
    ui::revealInFileManager(bus.client(), "/home/u/Themes/Dark copy \xE9.json", [&] { notShown = true; });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !bus.fileManager.shown.isEmpty(); }));
    EXPECT_EQ(bus.fileManager.shown, QStringList{QStringLiteral("file:///home/u/Themes/Dark%20copy%20%E9.json")});
    test::settleEvents();
    EXPECT_FALSE(notShown);
}

TEST(FileManagerReveal, WithNoFileManagerToAnswerTheFileIsNotShown)
{
    PeerBus bus(false);
    ASSERT_TRUE(bus.ready());
    bool notShown = false;
    ui::revealInFileManager(bus.client(), "/home/u/Themes/Dark copy.json", [&] { notShown = true; });
    EXPECT_TRUE(test::runMainLoopUntil([&] { return notShown; }));
}

TEST(FileManagerReveal, WithoutABusTheFileIsNotShown)
{
    QTemporaryDir folder;
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/no-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    bool notShown = false;
    ui::revealInFileManager(none, "/home/u/Themes/Dark copy.json", [&] { notShown = true; });
    EXPECT_TRUE(test::runMainLoopUntil([&] { return notShown; }));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
} // namespace zorv
