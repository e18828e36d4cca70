/*
 * Fills a development server with sample conversations and plays one chat partner who answers by
 * itself. Pictures, a video and a voice clip are drawn and encoded in memory, so no media files
 * have to be shipped. A Seeder sends each message through the normal delivery and then moves its
 * timestamp into the past, remembering whether any step failed. seedDemoWorld() runs the two
 * seeding parts, each guarded by the existence of its group. Separately, DemoPeer listens for
 * stored messages and answers those sent to its user by timer while that user is offline.
 */
#include "demo_world.h"

#include "backend/upload_store.h"
#include "common/logging.h"
#include "group_store.h"
#include "im/records/custom_payloads.h"
#include "im_service.h"
#include "im_sql.h"
#include "im_user_directory.h"
#include "message_delivery.h"
#include "message_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <QtMath>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLin = u"demo_linxiao"_s;
const QString kChen = u"demo_chenwei"_s;
const QString kWang = u"demo_wangfang"_s;
const QString kZhao = u"demo_zhaolei"_s; // the demo peer
// The prefix matters: Seeder::post() recognises a group by it, and an ID without it would be taken
// for a user.
const QString kTeamGroup = u"@TGS#demo_team"_s;     // 林晓 owns it
const QString kDesignGroup = u"@TGS#demo_design"_s; // 林晓 is a plain member

// --- generated media -------------------------------------------------------------

// A landscape: sky gradient, a sun and two hills.
QImage landscape(int width, int height, int frame = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The frame number moves the sun sideways by a fortieth of the width. At 320 pixels it starts
    // at x = 80 and moves 8 pixels per frame, reaching 232 in frame 19.
    const int sunX = width / 4 + frame * width / 40, sunY = height / 3, sunR = height / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = double(y) / height;
            // Red and green grow towards the bottom while blue stays, so the sky gets paler near
            // the horizon.
            QRgb pixel = qRgb(int(90 + 120 * t), int(160 + 60 * t), 235);
            const int dx = x - sunX, dy = y - sunY;
            // Compares squared distances, which avoids a square root per pixel.
            if (dx * dx + dy * dy <= sunR * sunR)
                pixel = qRgb(255, 214, 90);
            // The hill lines are heights measured from the top, so a pixel below a line has the
            // larger y. Sun, far hill and near hill are tested in that order, and the later ones
            // cover the earlier.
            const double hill1 = height * (0.72 - 0.12 * qSin(x * 3.0 / width));
            const double hill2 = height * (0.82 - 0.08 * qCos(x * 5.0 / width));
            if (y > hill1)
                pixel = qRgb(76, 153, 92);
            if (y > hill2)
                pixel = qRgb(47, 122, 70);
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

// The buffer writes straight into bytes, so the array is complete when save() returns. The quality
// of 85 is on Qt's scale from 0 to 100.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Low byte first, as RIFF files require whatever the host's byte order: 0x1234 becomes 34 12.
void append16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff)).append(char(v >> 8));
}

// Same byte order as append16(), lowest byte first.
void append32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// One RIFF chunk: a four-character ID, the size, the data. Data of odd length gets a padding byte
// that the size does not count: 5 bytes give a size field of 5 and 14 bytes in all. Without the
// padding, a reader would look for the next chunk one byte too early.
QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray out(id, 4);
    append32(out, quint32(data.size()));
    out.append(data);
    if (data.size() % 2)
        out.append('\0');
    return out;
}

// A LIST is a chunk whose data begins with a four-character type, so that type is counted in its
// size.
QByteArray list(const char *type, const QByteArray &content)
{
    return chunk("LIST", QByteArray(type, 4) + content);
}

// A two-second Motion-JPEG AVI of the landscape with a moving sun (plays on Windows and Linux).
QByteArray demoVideo(QImage &snapshot)
{
    // 20 frames at 10 per second make the two seconds that seedHistory() states as the video's
    // duration. Change them together.
    constexpr int width = 320, height = 180, fps = 10, frames = 20;
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i)
        jpegs.append(encode(landscape(width, height, i), "JPEG"));
    // The first frame, handed back uncompressed for use as the preview picture.
    snapshot = landscape(width, height, 0);

    QByteArray avih;
    // The main AVI header, whose fields are purely positional. It begins with the time per frame
    // in microseconds, 100000 at 10 frames per second, and ends with four reserved zeros.
    for (quint32 v : {quint32(1000000 / fps), quint32(0), quint32(0), quint32(0x10), quint32(frames), quint32(0),
                      quint32(1), quint32(width * height * 3), quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        append32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    // The stream header gives the frame rate as a fraction, rate over scale: fps over 1. The
    // length that follows is therefore counted in frames.
    for (quint32 v : {0u, 0u, 0u, 1u, quint32(fps), 0u, quint32(frames), quint32(width * height * 3), 0xffffffffu, 0u})
        append32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)})
        append16(strh, v);
    QByteArray strf;
    // The bitmap header starts with its own size, 40 bytes, which is what the fields appended
    // below add up to.
    append32(strf, 40);
    append32(strf, width);
    append32(strf, height);
    append16(strf, 1);
    append16(strf, 24);
    strf.append("MJPG", 4);
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u})
        append32(strf, v);
    // Headers nest: the stream list sits inside the header list, next to the main header.
    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi;
    QByteArray index;
    for (const QByteArray &jpeg : std::as_const(jpegs)) {
        index.append("00dc", 4);
        append32(index, 0x10);
        // Offsets count from the "movi" type, not from the start of the file, so the first frame
        // is at 4. It must be taken before the frame is appended, as movi.size() is then still the
        // frame's start.
        append32(index, quint32(4 + movi.size()));
        // The bare JPEG size, without chunk header or padding, matching the size field that
        // chunk() writes.
        append32(index, quint32(jpeg.size()));
        movi.append(chunk("00dc", jpeg));
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

// A short voice clip: 16-bit mono PCM, a rising and falling tone.
QByteArray demoVoice(int seconds)
{
    constexpr int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate * seconds; ++i) {
        const double t = double(i) / rate;
        // Fades in and out over a quarter of a second to avoid clicks at the ends. At t = 0.125
        // the factor is 0.5; from 0.25 until a quarter second before the end it is 1.
        const double envelope = qMin(1.0, qMin(t * 4, (seconds - t) * 4));
        // The amplitude of 9000 stays well inside the signed 16-bit range. The cast to unsigned
        // keeps the bit pattern, so negative samples are written correctly.
        append16(samples, quint16(qint16(9000 * envelope * qSin(2 * M_PI * (330 + 60 * qSin(t * 3)) * t))));
    }
    QByteArray fmt;
    // PCM format, one channel, the sample rate, bytes per second, bytes per sample and bits per
    // sample. For three seconds that describes 24000 samples, or 48000 bytes.
    append16(fmt, 1);
    append16(fmt, 1);
    append32(fmt, rate);
    append32(fmt, rate * 2);
    append16(fmt, 2);
    append16(fmt, 16);
    return chunk("RIFF", QByteArray("WAVE", 4) + chunk("fmt ", fmt) + chunk("data", samples));
}

// --- the history -------------------------------------------------------------------

class Seeder
{
public:
    // The current time is taken once, so all "minutes ago" of one Seeder are measured from the
    // same moment.
    explicit Seeder(ImService &service) : m_service(service), m_now(QDateTime::currentSecsSinceEpoch()) {}

    // Stores `content` from `sender` to a user or a group, dated `minutesAgo` (each
    // conversation's messages are posted oldest first, so times follow the stored order).
    std::optional<StoredMessage> post(const QString &sender, const QString &to, ImMessage content, int minutesAgo,
                                      const QString &bundleId = {})
    {
        StoredMessage message;
        message.sender = sender;
        (to.startsWith(u"@TGS#"_s) ? message.groupID : message.receiver) = to;
        message.content = content;
        message.bundleId = bundleId;
        // Goes through the regular delivery instead of inserting rows directly, so seeded messages
        // take the same path as the peer's answers.
        auto stored = MessageDelivery(m_service).deliver(message);
        if (stored) {
            // The returned copy is changed along with the table row, so callers that reuse the
            // message see the same date.
            stored->timestamp = m_now - qint64(minutesAgo) * 60;
            QSqlQuery q(m_service.database());
            runSql(q, u"UPDATE im_messages SET timestamp = ? WHERE row = ?"_s, {stored->timestamp, stored->row},
                   "date a demo message");
        }
        // One failure sticks: later successes do not set the flag back, and ok() reports on the
        // whole run.
        m_ok = m_ok && stored;
        return stored;
    }
    std::optional<StoredMessage> text(const QString &sender, const QString &to, const QString &text, int minutesAgo,
                                      const QStringList &mentions = {})
    {
        ImMessage content;
        content.elemType = ImElemType::Text;
        content.textElem = ImTextElem{text};
        // Mentions travel as user IDs beside the text. An "@name" inside the text alone does not
        // mark anyone as mentioned.
        content.groupAtUserList = mentions;
        return post(sender, to, content, minutesAgo);
    }
    QString upload(const QByteArray &bytes, const QString &extension)
    {
        const auto url = m_service.uploadStore()->store(bytes, extension);
        // A failed upload gives an empty address and clears the flag, so the message is still
        // built but ok() answers false.
        m_ok = m_ok && url;
        return url.value_or(QString());
    }
    // Uploads the original and two reduced copies and returns the message without sending it.
    ImMessage picture(const QImage &image)
    {
        ImImageElem elem;
        const QByteArray original = encode(image, "JPEG");
        elem.imageList.append({ImImageType::Origin, upload(original, u"jpg"_s), image.width(), image.height()});
        for (const auto &[type, side] : {std::pair{ImImageType::Thumb, 198}, std::pair{ImImageType::Large, 720}}) {
            // The side is the edge of a square that the picture must fit into with its proportions
            // kept: 800x500 at 720 becomes 720x450. The sizes recorded are those of the scaled
            // image, not of the square.
            const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            elem.imageList.append({type, upload(encode(scaled, "JPEG"), u"jpg"_s), scaled.width(), scaled.height()});
        }
        ImMessage content;
        content.elemType = ImElemType::Image;
        content.imageElem = elem;
        return content;
    }
    bool ok() const { return m_ok; }

private:
    ImService &m_service;
    qint64 m_now;
    bool m_ok = true;
};

// Fills the one-to-one conversations first, then creates the team group and its messages. Answers
// false if the group could not be created or any post or upload failed.
bool seedHistory(ImService &service)
{
    Seeder seed(service);
    ImUserDirectory directory(service);

    // 林晓 and 陈伟: one of every kind.
    seed.text(kChen, kLin, u"早上好 [TUIEmoji_Smile]，今天的评审会几点开始？"_s, 180);
    // This and the next two results are kept because the merged forward further down quotes them.
    const auto r1 = seed.text(kLin, kChen, u"十点，在三楼会议室 [TUIEmoji_Ok]"_s, 178);
    const auto r2 = seed.post(kChen, kLin, seed.picture(landscape(800, 500)), 170);
    const auto r3 = seed.text(kLin, kChen, u"收到，设计稿很漂亮 [TUIEmoji_Like]"_s, 168);
    ImMessage file;
    file.elemType = ImElemType::File;
    const QByteArray report = u"项目周报\n\n1. 登录与会话列表已联调\n2. 群聊置顶消息完成\n3. 下周：语音消息与合并转发\n"_s.toUtf8();
    // The visible file name is separate from the extension used for storage. The size is that of
    // the UTF-8 bytes, not the number of characters.
    file.fileElem = ImFileElem{{}, u"项目周报.txt"_s, seed.upload(report, u"bin"_s), report.size()};
    seed.post(kChen, kLin, file, 150);
    ImMessage voice;
    voice.elemType = ImElemType::Sound;
    // The stated duration must match the seconds passed to demoVoice().
    voice.soundElem = ImSoundElem{{}, seed.upload(demoVoice(3), u"wav"_s), 3};
    seed.post(kLin, kChen, voice, 120);
    QImage snapshot;
    // Must run before the video element is built, since it also fills the snapshot used there for
    // the preview and its size.
    const QByteArray clip = demoVideo(snapshot);
    ImMessage video;
    video.elemType = ImElemType::Video;
    video.videoElem = ImVideoElem{{}, seed.upload(clip, u"avi"_s), 2, {}, seed.upload(encode(snapshot, "JPEG"), u"jpg"_s),
                                  snapshot.width(), snapshot.height()};
    seed.post(kChen, kLin, video, 90);
    const auto wang = directory.profile(kWang);
    ImMessage card;
    card.elemType = ImElemType::Custom;
    // Without a profile the card shows the user ID as the name, and an empty picture address is
    // passed as no picture.
    card.customElem = ImCustomElem{ContactCard::toData(kWang, wang ? wang->nickName : kWang,
                                                       wang && !wang->faceUrl.isEmpty() ? std::optional(wang->faceUrl)
                                                                                         : std::nullopt),
                                   ContactCard::kDescription};
    seed.post(kLin, kChen, card, 60);
    seed.text(kChen, kLin, u"好的，我加一下王芳 [TUIEmoji_Smile]"_s, 58);

    // 林晓 and 王芳, with a merged forward of the review talk.
    seed.text(kWang, kLin, u"林晓，周五活动的海报初稿发你了，看看配色？"_s, 240);
    seed.post(kWang, kLin, seed.picture(landscape(600, 900)), 239);
    // If one of the quoted messages was not stored, the forward is left out; the Seeder has
    // already noted the failure.
    if (r1 && r2 && r3) {
        MessageStore messages(service);
        QList<ImMessage> items;
        // Newest first, each rendered for its own sender.
        for (const auto &m : {*r3, *r2, *r1})
            items.append(messages.render(m, m.sender));
        const QString bundle = MessageStore::newMessageId();
        // The bundle is saved before the message that refers to it, so no message is posted with a
        // bundle ID that leads nowhere.
        if (messages.saveBundle(bundle, items)) {
            ImMessage merged;
            merged.elemType = ImElemType::Merger;
            merged.mergerElem = ImMergerElem{u"林晓和陈伟的聊天记录"_s,
                                             {u"陈伟: [图片]"_s, u"林晓: 十点，在三楼会议室 [TUIEmoji_Ok]"_s,
                                              u"林晓: 收到，设计稿很漂亮 [TUIEmoji_Like]"_s}};
            seed.post(kLin, kWang, merged, 25, bundle);
        }
    }
    seed.text(kWang, kLin, u"看到了，评审定在十点 [TUIEmoji_Ok]"_s, 20);

    // 赵磊, the demo peer.
    seed.text(kZhao, kLin, u"你好，我是赵磊，值班中。有事直接发消息给我，我会马上回复 [TUIEmoji_Smile]"_s, 30);

    // The team group.
    GroupStore groups(service);
    GroupStore::Group team;
    team.groupID = kTeamGroup;
    team.groupType = ImGroupType::Public;
    team.name = u"Zelko 项目组"_s;
    team.owner = kLin;
    team.introduction = u"Zelko 桌面端的日常沟通"_s;
    QList<ImGroupMember> members;
    for (const auto &[user, role] : {std::pair{kLin, ImMemberRole::Owner}, std::pair{kChen, ImMemberRole::Admin},
                                     std::pair{kWang, ImMemberRole::Member}, std::pair{kZhao, ImMemberRole::Member}}) {
        ImGroupMember member;
        member.userID = user;
        member.role = role;
        members.append(member);
    }
    // The group has to exist before its first message, and the member data for the notice below is
    // read from it. Its age of three days equals the 3 * 1440 minutes given to that notice.
    if (!groups.create(team, members, QDateTime::currentSecsSinceEpoch() - 3 * 86400))
        return false;
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::Invite;
    // The owner is not among the invited but appears as the one who acted.
    for (const QString &user : {kChen, kWang, kZhao})
        tips.memberList.append(groups.brief(kTeamGroup, user, kLin));
    tips.groupID = kTeamGroup;
    tips.opMember = groups.brief(kTeamGroup, kLin, kLin);
    ImMessage tipsMessage;
    tipsMessage.elemType = ImElemType::GroupTips;
    tipsMessage.groupTipsElem = tips;
    seed.post(kLin, kTeamGroup, tipsMessage, 3 * 1440);
    // Five minutes after the notice: 4320 - 5 = 4315 minutes ago.
    seed.text(kChen, kTeamGroup, u"大家好 [TUIEmoji_Wave]，这是项目群"_s, 3 * 1440 - 5);
    seed.text(kWang, kTeamGroup, u"@林晓 海报初稿已上传，请查收"_s, 300, {kLin});
    seed.post(kLin, kTeamGroup, seed.picture(landscape(1024, 640)), 280);
    // A reserved ID in the mention list addresses everyone, in place of listing the members.
    seed.text(kZhao, kTeamGroup, u"@所有人 今晚 22:00 发布维护窗口，请提前保存工作"_s, 45, {kImAtAllUserId});
    seed.text(kChen, kTeamGroup, u"收到 [TUIEmoji_Ok]"_s, 40);
    return seed.ok();
}

// A group of 陈伟's where 王芳 manages and 林晓 is an ordinary member.
bool seedDesignGroup(ImService &service)
{
    Seeder seed(service);
    GroupStore groups(service);
    GroupStore::Group design;
    design.groupID = kDesignGroup;
    design.groupType = ImGroupType::Public;
    design.name = u"设计评审群"_s;
    design.owner = kChen;
    design.introduction = u"界面设计稿的评审与讨论"_s;
    QList<ImGroupMember> members;
    for (const auto &[user, role] : {std::pair{kChen, ImMemberRole::Owner}, std::pair{kWang, ImMemberRole::Admin},
                                     std::pair{kLin, ImMemberRole::Member}}) {
        ImGroupMember member;
        member.userID = user;
        member.role = role;
        members.append(member);
    }
    // Two days old, matching the 2 * 1440 minutes of the invitation notice that opens the
    // conversation.
    if (!groups.create(design, members, QDateTime::currentSecsSinceEpoch() - 2 * 86400))
        return false;
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::Invite;
    tips.groupID = kDesignGroup;
    for (const QString &user : {kWang, kLin})
        tips.memberList.append(groups.brief(kDesignGroup, user, kChen));
    tips.opMember = groups.brief(kDesignGroup, kChen, kChen);
    ImMessage tipsMessage;
    tipsMessage.elemType = ImElemType::GroupTips;
    tipsMessage.groupTipsElem = tips;
    seed.post(kChen, kDesignGroup, tipsMessage, 2 * 1440);
    seed.text(kChen, kDesignGroup, u"新版登录页的设计稿放在群文件里了，大家看看 [TUIEmoji_Smile]"_s, 2 * 1440 - 3);
    // Frame 2 shifts the sun from x = 225 to 270 at this width, so the picture differs from the
    // other samples.
    seed.post(kWang, kDesignGroup, seed.picture(landscape(900, 600, 2)), 600);
    seed.text(kLin, kDesignGroup, u"按钮的圆角可以再小一点吗？"_s, 590);
    seed.text(kWang, kDesignGroup, u"@林晓 好的，我改成 4px [TUIEmoji_Ok]"_s, 585, {kLin});
    seed.text(kChen, kDesignGroup, u"周四下午评审，请准时参加"_s, 120);
    return seed.ok();
}

} // namespace

// Each group serves as the mark that its part has been done. The conditions are tested in order:
// without an upload store nothing is seeded, and if the first part fails the second is not tried.
bool seedDemoWorld(ImService &service)
{
    // Each part is seeded once; a data folder of an earlier run gets what it lacks.
    if (!service.uploadStore() || (!GroupStore(service).exists(kTeamGroup) && !seedHistory(service)) ||
        (!GroupStore(service).exists(kDesignGroup) && !seedDesignGroup(service))) {
        qCCritical(lcDevServer) << "the demo conversations could not be stored";
        return false;
    }
    qCInfo(lcDevServer) << "demo conversations and the groups \"Zelko 项目组\" and \"设计评审群\" are ready";
    return true;
}

// Reacts to every message the service stores and picks out its own in _onStored(). Being a
// QObject, it is disconnected automatically when destroyed.
DemoPeer::DemoPeer(ImService &service, QString userId, QObject *parent)
    : QObject(parent), m_service(service), m_userId(std::move(userId))
{
    connect(&m_service, &ImService::messageStored, this, &DemoPeer::_onStored);
}

void DemoPeer::_onStored(const QString &msgID)
{
    // The signal carries just the ID, so the message is read back from the store.
    const auto message = MessageStore(m_service).byId(msgID);
    // Answers direct messages to the peer, not groups. Its own answers go to someone else and so
    // do not start another round. While a real user is logged in under this ID, the peer stays
    // silent.
    if (!message || message->isGroup() || message->receiver != m_userId || message->sender == m_userId ||
        m_service.isOnline(m_userId))
        return;
    const QString to = message->sender;
    QString reply;
    switch (message->content.elemType) {
    case ImElemType::Image:
        reply = u"图片收到了，拍得真不错 [TUIEmoji_Like]"_s;
        break;
    case ImElemType::File:
        reply = u"文件收到，我稍后看一下 [TUIEmoji_Ok]"_s;
        break;
    case ImElemType::Sound:
    case ImElemType::Video:
        reply = u"收到，我戴上耳机看看 [TUIEmoji_Smile]"_s;
        break;
    default: {
        static const QStringList answers = {u"好的，收到 [TUIEmoji_Ok]"_s, u"没问题，我这就去处理 [TUIEmoji_Smile]"_s,
                                            u"哈哈，有道理 [TUIEmoji_Laugh]"_s, u"稍等，我查一下再回复你"_s};
        // The counter is shared by all senders and advances for messages of the remaining kinds
        // only. The remainder makes the answers repeat in a cycle: with four of them, a count of 5
        // picks the second.
        reply = answers.at(m_answered++ % answers.size());
    }
    }
    // Typing first, the answer a moment later.
    QTimer::singleShot(600, this, [this, to] {
        StoredMessage typing;
        typing.sender = m_userId;
        typing.receiver = to;
        typing.content.elemType = ImElemType::Custom;
        typing.content.customElem = ImCustomElem{TypingIndicator::data(), {}};
        MessageDelivery(m_service).deliver(typing, {true, false, false});
    });
    // Both delays count from now, so the answer follows the typing notice by about 1.4 seconds.
    QTimer::singleShot(2000, this, [this, to, reply] { _answer(to, reply); });
}

// Sends the text as an ordinary message from the peer's user, using the default delivery options,
// unlike the typing notice.
void DemoPeer::_answer(const QString &to, const QString &text)
{
    StoredMessage answer;
    answer.sender = m_userId;
    answer.receiver = to;
    answer.content.elemType = ImElemType::Text;
    answer.content.textElem = ImTextElem{text};
    MessageDelivery(m_service).deliver(answer);
}

} // namespace zelko::devserver
