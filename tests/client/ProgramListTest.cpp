// The programs a PC offers (Programs.lst), the rule that says which may run
// in which session mode, and the documents menu's list.
#include "client/ProgramList.h"

#include "client/EntryRules.h"
#include "client/RecentDocuments.h"
#include "common/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Program files that exist; every other path is missing.
std::function<bool(const QString&)> existing(const QStringList& paths)
{
    // The set is built once from the list and captured by the lambda. parse receives the lambda as
    // its existence check, so each test chooses which paths count as missing without touching the
    // disk.
    return [set = QSet<QString>(paths.cbegin(), paths.cend())](const QString& path) {
        return set.contains(path);
    };
}

// Builds an expected entry from UTF-8 literals so that it compares field by field with the parsed
// entries: path, caption and type.
ProgramEntry entry(const char* path, const char* caption, EntryType type)
{
    return ProgramEntry{QString::fromUtf8(path), QString::fromUtf8(caption), type};
}

} // namespace

TEST(ProgramListTest, GroupsTheTopAndTheDesktopKeepTheFileOrderAndLeaveOutMissingPrograms)
{
    // A header of group names comes first, ended by the OkOkOkOkThisEnd line. Then come four-line
    // records: a place (程序, 程序\group or 桌面), a path, a caption and a type. A record with an empty
    // type still has its own empty fourth line here.
    const QString text = QStringLiteral("网络游戏\r\n办公\r\n空组\r\nOkOkOkOkThisEnd\r\n"
                                        "程序\\网络游戏\r\n/g/cs\r\nCS\r\n游戏\r\n"
                                        "桌面\r\n/w/firefox\r\n火狐\r\n网络\r\n"
                                        "程序\r\n/u/calc\r\n计算器\r\n\r\n"
                                        "程序\\办公\r\n/o/missing\r\n不在了\r\n\r\n"
                                        "程序\\网络游戏\r\n/g/wow\r\nWOW\r\n游戏\r\n"
                                        "程序\\没有这个组\r\n/u/calc\r\n无处\r\n\r\n"
                                        "程序\r\n/u/notes\r\n记事\r\n奇怪的类型\r\n"
                                        "桌面\r\n/u/notes\r\n说明\r\n奇怪的类型\r\n"
                                        "程序\\办公\r\n/u/free\r\n免费\r\n不收费\r\n");
    const ProgramList list = ProgramList::parse(
        text, existing({QStringLiteral("/g/cs"), QStringLiteral("/w/firefox"), QStringLiteral("/u/calc"),
                        QStringLiteral("/g/wow"), QStringLiteral("/u/notes"), QStringLiteral("/u/free")}));

    // The three groups come from the header, in header order. The record aimed at 没有这个组 creates no
    // group, and its entry 无处 appears nowhere, not even in topLevel.
    ASSERT_EQ(list.groups.size(), 3);
    EXPECT_EQ(list.groups.at(0).name, QStringLiteral("网络游戏"));
    // 网络游戏 collects CS and WOW in file order, even though records of other places come between
    // them. The type 游戏 reads as EntryType::Game.
    EXPECT_EQ(list.groups.at(0).entries,
              (QList<ProgramEntry>{entry("/g/cs", "CS", EntryType::Game), entry("/g/wow", "WOW", EntryType::Game)}));
    // The missing program appears nowhere; the group keeps its other entry.
    EXPECT_EQ(list.groups.at(1).entries, QList<ProgramEntry>{entry("/u/free", "免费", EntryType::Free)});
    // A group without programs stays, empty.
    EXPECT_EQ(list.groups.at(2).name, QStringLiteral("空组"));
    // 空组 keeps its header position, index 2, after 办公.
    EXPECT_TRUE(list.groups.at(2).entries.isEmpty());
    // A menu entry of an unknown type is a plain one; a desktop icon keeps it.
    EXPECT_EQ(list.topLevel, (QList<ProgramEntry>{entry("/u/calc", "计算器", EntryType::Plain),
                                                  entry("/u/notes", "记事", EntryType::Plain)}));
    // The desktop keeps only the 桌面 records, in file order. The type 网络 reads as
    // EntryType::Internet.
    EXPECT_EQ(list.desktop, (QList<ProgramEntry>{entry("/w/firefox", "火狐", EntryType::Internet),
                                                 entry("/u/notes", "说明", EntryType::Other)}));
}

TEST(ProgramListTest, OddFilesReadAsALineReaderWould)
{
    // Every path counts as existing, so these cases test only the layout of the text.
    const auto all = [](const QString&) {
        return true;
    };
    // Unix line ends, and a last record whose empty type has no line of its own.
    const ProgramList shortLast = ProgramList::parse(QStringLiteral("OkOkOkOkThisEnd\n程序\n/a\nA\n"), all);
    // The end marker is the first line, so the header is empty and no groups exist.
    EXPECT_TRUE(shortLast.groups.isEmpty());
    // The file stops after the caption line. The missing fourth line counts as an empty type, so
    // the entry is Plain, and bare "\n" line ends are read like "\r\n".
    EXPECT_EQ(shortLast.topLevel, QList<ProgramEntry>{entry("/a", "A", EntryType::Plain)});
    // Without the end of the groups every line is a group.
    const ProgramList noEnd = ProgramList::parse(QStringLiteral("甲\n乙\n"), all);
    // With no end marker, both lines become groups and nothing is left to read as a record.
    EXPECT_EQ(noEnd.groups.size(), 2);
    EXPECT_TRUE(noEnd.topLevel.isEmpty());
    // An empty text gives a menu that menuEmpty reports as empty.
    EXPECT_TRUE(ProgramList::parse(QString(), all).menuEmpty());

    // A file that is not there yields nothing and says so; the file is GB18030.
    QTemporaryDir folder;
    // read on a path that does not exist reports fileFound false rather than failing.
    EXPECT_FALSE(ProgramList::read(folder.filePath(QStringLiteral("Programs.lst"))).fileFound);
    QFile file(folder.filePath(QStringLiteral("Programs.lst")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // AnsiText::encode writes the bytes that read decodes. The desktop path is the temporary
    // folder itself, which exists, so the icon is kept.
    file.write(
        AnsiText::encode(QStringLiteral("OkOkOkOkThisEnd\r\n桌面\r\n%1\r\n本目录\r\n不收费\r\n").arg(folder.path())));
    file.close();
    const ProgramList read = ProgramList::read(file.fileName());
    EXPECT_TRUE(read.fileFound);
    // The type 不收费 reads as EntryType::Free.
    EXPECT_EQ(read.desktop,
              QList<ProgramEntry>{(ProgramEntry{folder.path(), QStringLiteral("本目录"), EntryType::Free})});
}

TEST(EntryRulesTest, WhatRunsInWhichMode)
{
    using EntryRules::Decision;
    // Which mode each string stands for is set by the section comments in the cases below: 没开始 is
    // no session, game is ordinary use, net is internet use, nolim is unrestricted.
    const QString none = QStringLiteral("没开始");
    const QString game = QStringLiteral("game");
    const QString net = QStringLiteral("net");
    const QString nolim = QStringLiteral("nolim");
    struct Case
    {
        EntryType type;
        QString mode;
        bool autoMode;
        Decision expected;
    };
    // Each case is a type, a mode and the automatic-mode flag. For example, Internet in game mode
    // gives InternetDuringGame with the flag off, but AskInternetRate with it on. An Other icon
    // with no session gives Nothing rather than NotStarted.
    const Case cases[] = {
        // Unrestricted: everything, even an icon of an unknown type.
        {EntryType::Game, nolim, false, Decision::Run},
        {EntryType::Internet, nolim, false, Decision::Run},
        {EntryType::Other, nolim, false, Decision::Run},
        // No session: only the free entries.
        {EntryType::Free, none, false, Decision::Run},
        {EntryType::Plain, none, true, Decision::NotStarted},
        {EntryType::Game, none, true, Decision::NotStarted},
        {EntryType::Internet, none, true, Decision::NotStarted},
        {EntryType::Other, none, true, Decision::Nothing},
        // Ordinary use.
        {EntryType::Plain, game, false, Decision::Run},
        {EntryType::Game, game, false, Decision::Run},
        {EntryType::Internet, game, false, Decision::InternetDuringGame},
        {EntryType::Internet, game, true, Decision::AskInternetRate},
        {EntryType::Other, game, true, Decision::Nothing},
        // Internet use.
        {EntryType::Internet, net, false, Decision::Run},
        {EntryType::Plain, net, false, Decision::Run},
        {EntryType::Game, net, true, Decision::GameDuringInternet},
        {EntryType::Free, net, false, Decision::Run},
    };
    for (const Case& c : cases) {
        // All cases run under one test, so the streamed type number, mode and flag identify the
        // case that failed.
        EXPECT_EQ(EntryRules::decide(c.type, c.mode, c.autoMode), c.expected)
            << static_cast<int>(c.type) << " in " << c.mode.toStdString() << " auto " << c.autoMode;
    }
}

TEST(RecentDocumentsTest, OffersOnlyPlainExistingFilesAtMostFourteen)
{
    QTemporaryDir folder;
    // make writes a one-byte file, optionally adds the owner's execute bit, and returns the file
    // URL in the form the xbel list stores.
    const auto make = [&folder](const QString& name, bool executable = false) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return QUrl::fromLocalFile(file.fileName()).toString();
    };
    // The first seven hrefs are a document, an executable script, a .desktop file, a missing file,
    // a web address, a folder and the same document again. Only the first survives, so all of
    // these kinds are skipped, including the repeat.
    QStringList hrefs{make(QStringLiteral("报告.docx")),
                      make(QStringLiteral("run.sh"), true),
                      make(QStringLiteral("shell.desktop")),
                      QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt"))).toString(),
                      QStringLiteral("https://example.invalid/page"),
                      QUrl::fromLocalFile(folder.path()).toString(),
                      make(QStringLiteral("报告.docx"))};
    for (int i = 0; i < 20; ++i) {
        // Zero padding gives the names doc00 to doc19, twenty acceptable documents after 报告.
        hrefs.append(make(QStringLiteral("doc%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
    }
    QString xbel = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n");
    for (const QString& href : hrefs) {
        // toHtmlEscaped keeps each href valid inside the XML attribute.
        xbel += QStringLiteral("  <bookmark href=\"%1\" added=\"2026-12-01T10:00:00Z\"/>\n").arg(href.toHtmlEscaped());
    }
    xbel += QStringLiteral("</xbel>\n");
    QFile list(folder.filePath(QStringLiteral("recently-used.xbel")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(xbel.toUtf8());
    list.close();

    const QList<RecentDocument> documents = RecentDocuments::read(list.fileName());
    // 21 acceptable files are listed, and read stops at MaxDocuments: 报告 plus doc00 to doc12 makes
    // 1 + 13 = 14, which is why the last caption is doc12.
    ASSERT_EQ(documents.size(), RecentDocuments::MaxDocuments);
    // The caption is the file name without its extension: 报告.docx gives 报告.
    EXPECT_EQ(documents.at(0), (RecentDocument{folder.filePath(QStringLiteral("报告.docx")), QStringLiteral("报告")}));
    EXPECT_EQ(documents.at(1).caption, QStringLiteral("doc00"));
    EXPECT_EQ(documents.last().caption, QStringLiteral("doc12"));
    // A list file that does not exist gives an empty result.
    EXPECT_TRUE(RecentDocuments::read(folder.filePath(QStringLiteral("none.xbel"))).isEmpty());
}
