// The image file library against an independent tool: pictures written by
// ImageMagick's convert in every format the library reads, decoded here,
// written as BMP and read back by convert; then damaged and hostile files.

#include "imagelib/CxImage.h"
#include "tests/support/RunProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// Runs convert; its standard output.
QByteArray Convert(const QStringList& args) {
    QByteArray out, err;
    const int rc = testsupport::RunProgram("convert", args, &out, &err);
    EXPECT_EQ(rc, 0) << "convert " << args.join(' ').toStdString() << ": " << err.toStdString();
    return out;
}

// What convert reads from a picture: 8-bit RGB rows (the first picture of
// a file that holds several), turned the way the file says it is seen (a
// Targa's rows go from the bottom up).
QByteArray ReferenceRgb(const QString& file) {
    return Convert({file + "[0]", "-auto-orient", "-depth", "8", "rgb:-"});
}
// The same laid onto white, as it shows on a white page.
QByteArray ReferenceOnWhite(const QString& file) {
    return Convert({file + "[0]", "-auto-orient", "-background", "white", "-alpha", "remove",
                    "-alpha", "off", "-depth", "8", "rgb:-"});
}

QByteArray OursRgb(const CxImage& image) {
    QByteArray rgb(static_cast<qsizetype>(image.Bits().size()), '\0');
    for (std::size_t i = 0; i + 2 < image.Bits().size(); i += 3) {
        rgb[i] = static_cast<char>(image.Bits()[i + 2]);
        rgb[i + 1] = static_cast<char>(image.Bits()[i + 1]);
        rgb[i + 2] = static_cast<char>(image.Bits()[i]);
    }
    return rgb;
}

struct Difference {
    int max = 0;
    double mean = 0;
};
Difference Compare(const QByteArray& a, const QByteArray& b) {
    Difference d;
    if (a.size() != b.size() || a.isEmpty())
        return {256, 256};
    long long sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int v = std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
        d.max = std::max(d.max, v);
        sum += v;
    }
    d.mean = static_cast<double>(sum) / a.size();
    return d;
}

constexpr int kW = 37, kH = 23; // an odd width: every BMP row is padded

class ImageLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // Many colours in no regular pattern; a bilevel picture; and one
        // with an opaque block, a half-transparent strip and the rest clear.
        colour = dir->path() + "/colour.png";
        Convert({"-size", QString("%1x%2").arg(kW).arg(kH), "-seed", "7", "plasma:fractal",
                 "PNG24:" + colour});
        mono = dir->path() + "/mono.png";
        Convert({colour, "-colorspace", "Gray", "-threshold", "50%", "-type", "Bilevel", mono});
        alpha = dir->path() + "/alpha.png";
        Convert({colour,
                 "(",
                 "-size",
                 QString("%1x%2").arg(kW).arg(kH),
                 "xc:black",
                 "-fill",
                 "white",
                 "-draw",
                 "rectangle 10,5 30,18",
                 "-fill",
                 "gray50",
                 "-draw",
                 "rectangle 0,0 5,22",
                 ")",
                 "-alpha",
                 "off",
                 "-compose",
                 "CopyOpacity",
                 "-composite",
                 "PNG32:" + alpha});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Writes a fixture with convert: source, the options, then the output
    // (with an optional "CODER:" prefix for convert only).
    QString Make(const QString& source, const QStringList& options, const QString& name,
                 const QString& coder = {}) {
        const QString path = work.path() + "/" + name;
        Convert(QStringList{source} + options + QStringList{coder + path});
        return path;
    }

    static QTemporaryDir* dir;
    static QString colour, mono, alpha;
    QTemporaryDir work;
};
QTemporaryDir* ImageLibTest::dir = nullptr;
QString ImageLibTest::colour;
QString ImageLibTest::mono;
QString ImageLibTest::alpha;

TEST(ImageLibFormats, ExtensionsMapToTheirCodesExactly) {
    const std::pair<const char*, int> table[] = {
        {"bmp", 1},  {"gif", 2},  {"jpg", 3},  {"jpeg", 3}, {"png", 4},  {"ico", 5},  {"tiff", 6},
        {"tif", 6},  {"tga", 7},  {"pcx", 8},  {"wbmp", 9}, {"wmf", 10}, {"emf", 10}, {"jp2", 11},
        {"j2k", 11}, {"jpc", 12}, {"j2c", 12}, {"pgx", 13}, {"pnm", 14}, {"pgm", 14}, {"ppm", 14},
        {"ras", 15}, {"JPG", 0},  {"pbm", 0},  {"", 0},     {"jpg ", 0}, {"webp", 0}, {".png", 0},
    };
    for (const auto& [ext, code] : table)
        EXPECT_EQ(CxImageFormatFromExtension(ext), code) << '"' << ext << '"';
}

struct Lossless {
    const char* name;
    int source; // 0 colour, 1 bilevel
    QStringList options;
    const char* coder;
    int format;
    int bpp;
};

// Every lossless format: decoded exactly as convert decodes it, and the BMP
// written from it read back by convert exactly the same.
TEST_F(ImageLibTest, LosslessPicturesComeBackBitExactThroughTheBmp) {
    const Lossless cases[] = {
        {"true.bmp", 0, {"-type", "TrueColor"}, "BMP3:", CXIMAGE_FORMAT_BMP, 24},
        {"palette.bmp", 0, {"-colors", "16", "-type", "Palette"}, "BMP3:", CXIMAGE_FORMAT_BMP, 8},
        {"bilevel.bmp", 1, {"-type", "Bilevel"}, "BMP3:", CXIMAGE_FORMAT_BMP, 8},
        {"pic.gif", 0, {}, "", CXIMAGE_FORMAT_GIF, 24},
        {"true.png", 0, {}, "PNG24:", CXIMAGE_FORMAT_PNG, 24},
        {"palette.png", 0, {"-colors", "50"}, "PNG8:", CXIMAGE_FORMAT_PNG, 8},
        {"grey.png", 0, {"-colorspace", "Gray", "-type", "Grayscale"}, "", CXIMAGE_FORMAT_PNG, 8},
        {"plain.tif", 0, {"-compress", "None"}, "", CXIMAGE_FORMAT_TIF, 24},
        {"lzw.tiff", 0, {"-compress", "LZW"}, "", CXIMAGE_FORMAT_TIF, 24},
        {"grey.tif", 0, {"-colorspace", "Gray", "-compress", "Zip"}, "", CXIMAGE_FORMAT_TIF, 8},
        {"pic.tga", 0, {}, "", CXIMAGE_FORMAT_TGA, 24},
        {"rle.tga", 0, {"-compress", "RLE"}, "", CXIMAGE_FORMAT_TGA, 24},
        {"pic.pcx", 0, {}, "", CXIMAGE_FORMAT_PCX, 24},
        {"palette.pcx", 0, {"-colors", "16", "-type", "Palette"}, "", CXIMAGE_FORMAT_PCX, 8},
        {"pic.ppm", 0, {}, "", CXIMAGE_FORMAT_PNM, 24},
        {"pic.pgm", 0, {"-colorspace", "Gray"}, "", CXIMAGE_FORMAT_PNM, 8},
        {"bits.pnm", 1, {}, "PBM:", CXIMAGE_FORMAT_PNM, 1},
        {"pic.ras", 0, {}, "", CXIMAGE_FORMAT_RAS, 24},
        {"pic.jp2", 0, {"-quality", "100"}, "", CXIMAGE_FORMAT_JP2, 24},
        {"pic.j2k", 0, {"-quality", "100"}, "", CXIMAGE_FORMAT_JP2, 24},
        {"pic.jpc", 0, {"-quality", "100"}, "", CXIMAGE_FORMAT_JPC, 24},
        {"pic.j2c", 0, {"-quality", "100"}, "", CXIMAGE_FORMAT_JPC, 24},
        {"grey.pgx", 0, {"-colorspace", "Gray"}, "", CXIMAGE_FORMAT_PGX, 8},
        {"pic.ico", 0, {}, "", CXIMAGE_FORMAT_ICO, 24},
        {"pic.wbmp", 1, {}, "", CXIMAGE_FORMAT_WBMP, 1},
    };
    for (const Lossless& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Make(c.source == 0 ? colour : mono, c.options, c.name, c.coder);
        CxImage image(Native(file), c.format);
        ASSERT_TRUE(image.IsValid()) << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), kW);
        EXPECT_EQ(image.GetHeight(), kH);
        EXPECT_EQ(image.GetBpp(), c.bpp);
        const QByteArray reference = ReferenceRgb(file);
        EXPECT_EQ(Compare(OursRgb(image), reference).max, 0);

        ASSERT_TRUE(image.IncreaseBpp(24));
        EXPECT_EQ(image.GetBpp(), 24);
        const QString bmp = work.path() + "/" + c.name + "TMP.bmp";
        ASSERT_TRUE(image.Save(Native(bmp), CXIMAGE_FORMAT_BMP)) << image.GetLastError();
        EXPECT_EQ(Compare(ReferenceRgb(bmp), reference).max, 0);
    }
}

// The BMP as written: 54-byte header, 24 bits, uncompressed, rows from the
// bottom up, each padded to four bytes; nothing else is left beside it.
TEST_F(ImageLibTest, TheBmpWriterLaysOutRowsBottomUpAndPadded) {
    for (int width : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(width);
        // The top row red, the rest blue.
        const QString png = Make("xc:blue",
                                 {"-size", "1x1", "-scale", QString("%1x3!").arg(width), "-fill",
                                  "red", "-draw", QString("rectangle 0,0 %1,0").arg(width - 1)},
                                 "strip.png", "PNG24:");
        CxImage image(Native(png), CXIMAGE_FORMAT_PNG);
        ASSERT_TRUE(image.IsValid()) << image.GetLastError();
        const QString bmp = work.path() + "/stripTMP.bmp";
        ASSERT_TRUE(image.Save(Native(bmp), CXIMAGE_FORMAT_BMP));
        const QByteArray data = ReadFile(bmp);
        const int stride = (width * 3 + 3) / 4 * 4;
        ASSERT_EQ(data.size(), 54 + stride * 3);
        const auto le32 = [&](int at) {
            return static_cast<quint32>(static_cast<unsigned char>(data[at])) |
                   static_cast<quint32>(static_cast<unsigned char>(data[at + 1])) << 8 |
                   static_cast<quint32>(static_cast<unsigned char>(data[at + 2])) << 16 |
                   static_cast<quint32>(static_cast<unsigned char>(data[at + 3])) << 24;
        };
        EXPECT_EQ(data.left(2), "BM");
        EXPECT_EQ(le32(2), static_cast<quint32>(data.size()));
        EXPECT_EQ(le32(10), 54u);
        EXPECT_EQ(le32(14), 40u);
        EXPECT_EQ(le32(18), static_cast<quint32>(width));
        EXPECT_EQ(le32(22), 3u);
        EXPECT_EQ(le32(26), 1u | (24u << 16)); // one plane, 24 bits
        EXPECT_EQ(le32(30), 0u);
        EXPECT_EQ(le32(34), static_cast<quint32>(stride * 3));
        // The last row in the file is the top one: red, stored blue-green-red.
        const qsizetype top = 54 + 2 * stride;
        EXPECT_EQ(data.mid(top, 3), QByteArray("\x00\x00\xff", 3));
        EXPECT_EQ(data.mid(54, 3), QByteArray("\xff\x00\x00", 3));
        for (int pad = width * 3; pad < stride; ++pad)
            EXPECT_EQ(data[54 + pad], '\0');
        EXPECT_TRUE(CxImageIsOwnBmp(Native(bmp)));
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 2);
    }
}

// A JPEG is decoded by another decoder than convert's (which also fills in
// the colour of 4:2:0 pictures in its own way): close, not equal.
TEST_F(ImageLibTest, JpegComesWithinASmallDifference) {
    for (const QString& sampling : {QString("4:2:0"), QString("4:4:4")}) {
        SCOPED_TRACE(sampling.toStdString());
        const QString file =
            Make(colour, {"-quality", "92", "-sampling-factor", sampling}, "pic.jpeg");
        CxImage image(Native(file), CXIMAGE_FORMAT_JPG);
        ASSERT_TRUE(image.IsValid()) << image.GetLastError();
        const Difference d = Compare(OursRgb(image), ReferenceRgb(file));
        // On this busy picture convert's own decoding is 8 levels from the
        // original on average; the two decoders are half as far apart.
        // Without subsampled colour only rounding is left.
        const bool full = sampling == "4:4:4";
        EXPECT_LE(d.max, full ? 4 : 40);
        EXPECT_LT(d.mean, full ? 0.5 : 5.0);
    }
}

// Transparent parts are laid onto white: a fully clear pixel becomes pure
// white (the overlay's colour key), a half-clear one is half-way to white.
TEST_F(ImageLibTest, TransparencyIsLaidOntoWhite) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"alpha.png", "PNG32:", CXIMAGE_FORMAT_PNG}, {"alpha.gif", "", CXIMAGE_FORMAT_GIF},
        {"alpha.tga", "", CXIMAGE_FORMAT_TGA},       {"alpha.ico", "", CXIMAGE_FORMAT_ICO},
        {"alpha.tif", "", CXIMAGE_FORMAT_TIF},
    };
    for (const auto& [name, coder, format] : cases) {
        SCOPED_TRACE(name);
        const QString file = Make(alpha, {}, name, coder);
        CxImage image(Native(file), format);
        ASSERT_TRUE(image.IsValid()) << image.GetLastError();
        EXPECT_TRUE(image.HadAlpha());
        const QByteArray ours = OursRgb(image);
        EXPECT_LE(Compare(ours, ReferenceOnWhite(file)).max, 1);
        // (35, 20) lies in the clear part.
        EXPECT_EQ(ours.mid((20 * kW + 35) * 3, 3), QByteArray("\xff\xff\xff", 3));
    }
}

// TIFF layouts a logo may well come in (a tiled one is refused, below).
TEST_F(ImageLibTest, TiffLayoutsAreRead) {
    const std::tuple<const char*, QStringList, int> cases[] = {
        {"deep.tif", {"-depth", "16"}, 1},
        {"planar.tif", {"-interlace", "Plane"}, 0},
        {"cmyk.tif", {"-colorspace", "CMYK"}, 1},
    };
    for (const auto& [name, options, tolerance] : cases) {
        SCOPED_TRACE(name);
        const QString file = Make(colour, options, name);
        CxImage image(Native(file), CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.IsValid()) << image.GetLastError();
        EXPECT_LE(Compare(OursRgb(image), ReferenceRgb(colour)).max, tolerance);
    }
}

// CRC-32 as PNG chunks use it.
quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(QByteArray& data, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Damaged and hostile files: refused, quickly, without a crash, and
// nothing is written for them.
TEST_F(ImageLibTest, BadPicturesAreRefused) {
    struct Bad {
        QString name;
        QByteArray data;
        int format;
    };
    std::vector<Bad> cases;
    const std::pair<const char*, int> whole[] = {
        {"cut.png", CXIMAGE_FORMAT_PNG}, {"cut.jpg", CXIMAGE_FORMAT_JPG},
        {"cut.gif", CXIMAGE_FORMAT_GIF}, {"cut.bmp", CXIMAGE_FORMAT_BMP},
        {"cut.tif", CXIMAGE_FORMAT_TIF}, {"cut.jp2", CXIMAGE_FORMAT_JP2},
        {"cut.ico", CXIMAGE_FORMAT_ICO}, {"cut.wbmp", CXIMAGE_FORMAT_WBMP},
        {"cut.pcx", CXIMAGE_FORMAT_PCX}, {"cut.ras", CXIMAGE_FORMAT_RAS},
    };
    for (const auto& [name, format] : whole) {
        const QByteArray data = ReadFile(Make(colour, {}, QString("whole_") + name));
        // Cut after the header, part-way into the pixels.
        cases.push_back({name, data.left(std::max<qsizetype>(8, data.size() / 3)), format});
        cases.push_back({QString("head_") + name, data.left(6), format});
    }
    // FFmpeg reads tiled TIFF pictures as black.
    cases.push_back({"tiled.tif",
                     ReadFile(Make(colour, {"-define", "tiff:tile-geometry=16x16"}, "tiled.tif")),
                     CXIMAGE_FORMAT_TIF});
    // A PNG whose header claims 100000 x 100000 (its checksum mended).
    QByteArray huge = ReadFile(Make(colour, {}, "whole.png", "PNG24:"));
    PutBe32(huge, 16, 100000);
    PutBe32(huge, 20, 100000);
    PutBe32(huge, 29, Crc32(huge.mid(12, 17)));
    cases.push_back({"huge.png", huge, CXIMAGE_FORMAT_PNG});
    // A BMP claiming 60000 x 60000 and a WBMP claiming 2^27 x 2^27.
    QByteArray hugeBmp = ReadFile(Make(colour, {"-type", "TrueColor"}, "whole.bmp", "BMP3:"));
    hugeBmp[18] = '\x60';
    hugeBmp[19] = '\xea';
    hugeBmp[22] = '\x60';
    hugeBmp[23] = '\xea';
    cases.push_back({"huge.bmp", hugeBmp, CXIMAGE_FORMAT_BMP});
    cases.push_back({"huge.wbmp", QByteArray("\x00\x00\xff\xff\xff\x7f\xff\xff\xff\x7f", 10),
                     CXIMAGE_FORMAT_WBMP});
    // A GIF with a header, a colour table and its end, but no picture.
    cases.push_back({"empty.gif",
                     QByteArray("GIF89a\x02\x00\x02\x00\x80\x00\x00"
                                "\x00\x00\x00\xff\xff\xff\x3b",
                                20),
                     CXIMAGE_FORMAT_GIF});
    cases.push_back(
        {"text.png", "This is not a picture at all, only some text.\n", CXIMAGE_FORMAT_PNG});
    cases.push_back({"empty.jpg", QByteArray(), CXIMAGE_FORMAT_JPG});
    cases.push_back({"zeros.tga", QByteArray(4096, '\0'), CXIMAGE_FORMAT_TGA});
    cases.push_back({"ext.wbmp", QByteArray("\x00\x80\x01\x01\x00", 5), CXIMAGE_FORMAT_WBMP});
    cases.push_back({"meta.wmf", ReadFile(colour), CXIMAGE_FORMAT_WMF});
    cases.push_back({"pic.xyz", ReadFile(colour), CXIMAGE_FORMAT_UNKNOWN});

    QTemporaryDir bad;
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = bad.path() + "/" + c.name;
        WriteFile(path, c.data);
        QElapsedTimer t;
        t.start();
        CxImage image(Native(path), c.format);
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.GetLastError().empty());
        EXPECT_FALSE(image.IncreaseBpp(24));
        EXPECT_FALSE(image.Save(Native(path + "TMP.bmp"), CXIMAGE_FORMAT_BMP));
        // The same bytes from memory.
        CxImage fromMemory(reinterpret_cast<const std::uint8_t*>(c.data.constData()),
                           static_cast<std::size_t>(c.data.size()), c.format);
        EXPECT_FALSE(fromMemory.IsValid());
    }
    // Not a file: a folder with a picture's name, a pipe nobody writes to.
    QDir(bad.path()).mkdir("logo.jpg");
    const QString fifo = bad.path() + "/logo.png";
    ASSERT_EQ(::mkfifo(Native(fifo).c_str(), 0600), 0);
    const std::pair<const char*, int> notFiles[] = {
        {"logo.jpg", CXIMAGE_FORMAT_JPG}, {"logo.png", CXIMAGE_FORMAT_PNG}, {"missing.png", 4}};
    for (const auto& [name, format] : notFiles) {
        SCOPED_TRACE(name);
        CxImage image(Native(bad.path() + "/" + name), format);
        EXPECT_FALSE(image.IsValid());
    }
    EXPECT_EQ(QDir(bad.path()).entryList(QDir::Files).size(), static_cast<qsizetype>(cases.size()));
}

// A file is the library's own only when it carries the mark and its size
// matches its header: a person's BMP, a cut or grown copy, are not.
TEST_F(ImageLibTest, OwnBmpsAreToldFromOthers) {
    CxImage image(Native(colour), CXIMAGE_FORMAT_PNG);
    const QString ours = work.path() + "/oursTMP.bmp";
    ASSERT_TRUE(image.Save(Native(ours), CXIMAGE_FORMAT_BMP));
    EXPECT_TRUE(CxImageIsOwnBmp(Native(ours)));
    const QByteArray bytes = ReadFile(ours);
    const QString theirs = Make(colour, {"-type", "TrueColor"}, "theirsTMP.bmp", "BMP3:");
    const QString cut = work.path() + "/cut.bmp", grown = work.path() + "/grown.bmp";
    WriteFile(cut, bytes.left(bytes.size() - 1));
    WriteFile(grown, bytes + "x");
    for (const QString& other : {theirs, cut, grown, work.path(), work.path() + "/none.bmp"})
        EXPECT_FALSE(CxImageIsOwnBmp(Native(other))) << other.toStdString();
}

// A save that cannot be made (no such folder, a file where the folder
// should be) fails, says why and leaves nothing.
TEST_F(ImageLibTest, AFailedSaveLeavesNothingBehind) {
    CxImage image(Native(colour), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(image.IsValid());
    const QString file = work.path() + "/file";
    WriteFile(file, "x");
    for (const QString& target : {work.path() + "/none/markTMP.bmp", file + "/markTMP.bmp"}) {
        EXPECT_FALSE(image.Save(Native(target), CXIMAGE_FORMAT_BMP));
        EXPECT_FALSE(image.GetLastError().empty());
    }
    // Other formats and an empty picture are refused.
    EXPECT_FALSE(image.Save(Native(work.path() + "/x.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_FALSE(CxImage().Save(Native(work.path() + "/x.bmp"), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"file"});
}

} // namespace
