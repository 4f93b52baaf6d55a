// The unnamed file that carries a later stretch's packets from one thread to
// another: order and contents kept, a waiting reader woken or stopped, the
// writer's failure passed on, a full disk refused.

#include "components/fennick/PacketSpill.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <libavcodec/packet.h>
}

using fennick::PacketSpill;

namespace {

struct Packet {
    Packet() : p(av_packet_alloc()) {}
    ~Packet() { av_packet_free(&p); }
    AVPacket* p;
};

// A packet of size bytes, each the packet's number, stamped with it.
void Make(AVPacket* p, int number, int size) {
    av_packet_unref(p);
    ASSERT_EQ(av_new_packet(p, size), 0);
    std::memset(p->data, number, size);
    p->pts = number;
    p->dts = number - 1;
    p->duration = 1;
    p->flags = number % 3 == 0 ? AV_PKT_FLAG_KEY : 0;
}

TEST(PacketSpill, PacketsComeBackInOrderWhileTheyArePut) {
    QTemporaryDir dir;
    PacketSpill spill;
    std::string error;
    ASSERT_TRUE(spill.Open(dir.path().toStdString(), error)) << error;
    // The file has no name: nothing shows in the folder, ever.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());

    std::thread putter([&] {
        Packet in;
        for (int n = 1; n <= 50; ++n) {
            Make(in.p, n, n * 97 % 5000);
            std::string why;
            ASSERT_TRUE(spill.Put(*in.p, why)) << why;
            if (n % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        spill.Finish();
    });
    Packet out;
    threads::AbortFlag stop;
    int taken = 0;
    for (;;) {
        const int got = spill.Take(out.p, &stop, error);
        ASSERT_GE(got, 0) << error;
        if (got == 0)
            break;
        ++taken;
        SCOPED_TRACE(taken);
        ASSERT_EQ(out.p->size, taken * 97 % 5000);
        EXPECT_EQ(out.p->pts, taken);
        EXPECT_EQ(out.p->dts, taken - 1);
        EXPECT_EQ(out.p->duration, 1);
        EXPECT_EQ(out.p->flags, taken % 3 == 0 ? AV_PKT_FLAG_KEY : 0);
        if (out.p->size > 0) {
            EXPECT_EQ(out.p->data[0], static_cast<std::uint8_t>(taken));
            EXPECT_EQ(out.p->data[out.p->size - 1], static_cast<std::uint8_t>(taken));
        }
    }
    putter.join();
    EXPECT_EQ(taken, 50);
}

TEST(PacketSpill, AWaitingReaderIsStoppedOrToldTheWritersFailure) {
    QTemporaryDir dir;
    std::string error;
    Packet p;
    {
        // Nothing comes: the stop flag ends the wait.
        PacketSpill spill;
        ASSERT_TRUE(spill.Open(dir.path().toStdString(), error));
        threads::AbortFlag stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.store(true);
        });
        EXPECT_EQ(spill.Take(p.p, &stop, error), -1);
        stopper.join();
        EXPECT_EQ(error, "aborted");
    }
    {
        // The packets put before a failure still come, then its reason.
        PacketSpill spill;
        ASSERT_TRUE(spill.Open(dir.path().toStdString(), error));
        Make(p.p, 7, 100);
        ASSERT_TRUE(spill.Put(*p.p, error));
        spill.Fail("the encoder failed");
        EXPECT_EQ(spill.Take(p.p, nullptr, error), 1);
        EXPECT_EQ(p.p->pts, 7);
        EXPECT_EQ(spill.Take(p.p, nullptr, error), -1);
        EXPECT_EQ(error, "the encoder failed");
    }
}

TEST(PacketSpill, AFullDiskRefusesThePacketAndSaysSo) {
    QTemporaryDir dir;
    PacketSpill spill;
    std::string error;
    ASSERT_TRUE(spill.Open(dir.path().toStdString(), error));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Packet p;
    bool refused = false;
    for (int n = 0; n < 10 && !refused; ++n) {
        Make(p.p, n, 3000);
        refused = !spill.Put(*p.p, error);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(refused);
    EXPECT_EQ(error.rfind("cannot keep the encoded video: ", 0), 0u) << error;
    // What was put whole before is still there to take.
    spill.Finish();
    int taken = 0;
    while (spill.Take(p.p, nullptr, error) == 1)
        ++taken;
    EXPECT_EQ(taken, 3);
}

} // namespace
