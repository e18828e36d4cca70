// Renders the 62 emoji pictures of the client (emoji_0.png .. emoji_61.png) at
// build time from the system's Unicode colour emoji font. When that font is
// missing or draws nothing, the picture falls back to the character in any
// other font, and finally to a plain badge with a short label, so the build
// never fails for want of a font.
//
// Usage: zelko_emoji_renderer OUTPUT_DIR

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <iterator>

namespace {

constexpr int kSize = 72;

struct Picture
{
    const char16_t *character; // what the picture shows
    const char *label;         // badge text when no font can draw it
};

// Row i of the client's emoji table gets picture i.
constexpr Picture kPictures[] = {
    {u"\U0001F642", "smile"},      {u"\U0001F97A", "expect"},    {u"\U0001F609", "blink"},
    {u"\U0001F606", "guffaw"},     {u"\U0001F970", "kind"},      {u"\U0001F604", "haha"},
    {u"\U0001F600", "cheer"},      {u"\U0001F611", "..."},       {u"\U0001F632", "wow"},
    {u"\U0001F622", "sad"},        {u"\U0001F60F", "smug"},      {u"\U0001F635", "silly"},
    {u"\U0001F60D", "love"},       {u"\U0001F601", "giggle"},    {u"\U0001F618", "kiss"},
    {u"\U0001F62D", "wail"},       {u"\U0001F602", "lol"},       {u"\U0001F62A", "sleepy"},
    {u"\U0001F637", "mask"},       {u"\U0001F631", "fear"},      {u"\U0001F62C", "teeth"},
    {u"\U0001F620", "angry"},      {u"\U0001F971", "yawn"},      {u"\U0001F913", "smart"},
    {u"\U0001F929", "stars"},      {u"\U0001F910", "shut"},      {u"\U0001F614", "sigh"},
    {u"\U0001F643", "hehe"},       {u"\U0001F92B", "shh"},       {u"\U0001F62E", "oh"},
    {u"\U0001F644", "eyes"},       {u"\U0001F44C", "OK"},        {u"\U0001F4A9", "poo"},
    {u"\U0001F47E", "monster"},    {u"\U0001F608", "devil"},     {u"\U0001F47F", "rage"},
    {u"\U0001F629", "unlucky"},    {u"\U0001F437", "pig"},       {u"\U0001F42E", "cow"},
    {u"\U0001F916", "AI"},         {u"\U0001F480", "skull"},     {u"\U0001F4A3", "bomb"},
    {u"\u2615\uFE0F", "coffee"},   {u"\U0001F382", "cake"},      {u"\U0001F37A", "beer"},
    {u"\U0001F339", "flower"},     {u"\U0001F349", "melon"},     {u"\U0001F911", "rich"},
    {u"\u2764\uFE0F", "heart"},    {u"\U0001F319", "moon"},      {u"\u2600\uFE0F", "sun"},
    {u"\u2B50", "star"},           {u"\U0001F9E7", "packet"},    {u"\U0001F389", "party"},
    {u"\U0001F3EE", "bless"},      {u"\U0001F4B0", "fortune"},   {u"\U0001F647", "bow"},
    {u"\U0001F6AB", "no"},         {u"\U0001F525", "666"},       {u"\U0001F918", "857"},
    {u"\U0001F52A", "knife"},      {u"\U0001F44D", "like"},
};
static_assert(std::size(kPictures) == 62, "one picture per row of the emoji table");

QImage blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A picture counts as drawn when a fair share of its pixels is opaque.
bool isVisible(const QImage &image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(line[x]) > 32 ? 1 : 0;
    }
    return opaque > kSize * kSize / 20;
}

QImage drawCharacter(const QString &character, const QFont &font)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, character);
    return image;
}

QImage drawBadge(const QString &label)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xB7, 0x31));
    painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
    QFont font;
    font.setPixelSize(label.size() <= 3 ? kSize / 3 : kSize / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x40, 0x2A, 0x00));
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, label);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelko_emoji_renderer OUTPUT_DIR\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    QFont colourFont(QStringLiteral("Noto Color Emoji"));
    colourFont.setPixelSize(kSize * 3 / 4);
    const bool haveColourFont = QFontInfo(colourFont).family() == colourFont.family();
    QFont anyFont;
    anyFont.setPixelSize(kSize * 3 / 4);

    int fallbacks = 0;
    for (qsizetype i = 0; i < qsizetype(std::size(kPictures)); ++i) {
        const QString character = QString::fromUtf16(kPictures[i].character);
        QImage image;
        if (haveColourFont)
            image = drawCharacter(character, colourFont);
        // Another font only helps when it really has the glyph (no empty box).
        if (!isVisible(image) && QFontMetrics(anyFont).inFontUcs4(character.toUcs4().front()))
            image = drawCharacter(character, anyFont);
        if (!isVisible(image)) {
            image = drawBadge(QString::fromLatin1(kPictures[i].label));
            ++fallbacks;
        }
        const QString path = output.filePath(QStringLiteral("emoji_%1.png").arg(i));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    if (!haveColourFont || fallbacks > 0) {
        std::fprintf(stderr, "emoji pictures: colour font %s, %d badge fallbacks\n",
                     haveColourFont ? "found" : "missing", fallbacks);
    }
    return 0;
}
