/*
 * Checks that painting and refreshing follow exactly the observable values they read. A value read
 * with get() during a run is watched; when it changes, one new run is queued on the event loop,
 * however many changes come before the loop turns. Each run watches afresh, so following continues
 * until the refresh is stopped or destroyed.
 */
#include "ui/kit/ObservedPaint.h"

#include "platform/observation/Observation.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace zorv::ui {
namespace {

// Two properties of which the view reads only the first.
struct Model {
    platform::Observable<int> shown{0};
    platform::Observable<int> hidden{0};
};

// Counts its paints and keeps the value last read. The read has to happen inside observed_.run,
// which is what ties a later change to a repaint of this widget.
class CountingView : public QWidget {
public:
    explicit CountingView(Model& model) : model_(model), observed_(this) { resize(20, 20); }
    int paints = 0;
    int lastSeen = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        observed_.run([&] { lastSeen = model_.shown.get(); });
        ++paints;
    }

private:
    Model& model_;
    ObservedPaint observed_;
};

// Runs a fixed number of rounds instead of waiting for a condition, because the tests also need to
// show that nothing more happens.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(ObservedPaint, repaintsOnceWhenWhatItReadChangesAndNeverOtherwise)
{
    Model model;
    CountingView view(model);
    view.show();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return view.paints > 0; }));
    // Lets any further paints caused by showing the window pass before the count is taken as the
    // baseline.
    settle();
    const int first = view.paints;

    model.hidden.set(5);
    settle();
    EXPECT_EQ(view.paints, first);

    // Several changes before the event loop turns make one repaint.
    model.shown.set(1);
    model.shown.set(2);
    model.shown.set(3);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return view.paints > first; }));
    settle();
    EXPECT_EQ(view.paints, first + 1);
    EXPECT_EQ(view.lastSeen, 3);

    // An equal value is no change.
    model.shown.set(3);
    settle();
    EXPECT_EQ(view.paints, first + 1);

    // And it keeps following after that repaint.
    model.shown.set(4);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return view.lastSeen == 4; }));
}

TEST(ObservedRefresh, runsAgainFromTheEventLoopOncePerChange)
{
    Model model;
    QObject context;
    int runs = 0;
    int seen = -1;
    ObservedRefresh refresh(&context, [&] {
        ++runs;
        seen = model.shown.get();
    });
    // The first run happens inside start(); only later ones go through the event loop.
    refresh.start();
    EXPECT_EQ(runs, 1);

    model.shown.set(7);
    // Not synchronously inside the setter: the model may be mid-operation.
    EXPECT_EQ(runs, 1);
    model.shown.set(8);
    settle();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen, 8);

    model.hidden.set(1);
    settle();
    EXPECT_EQ(runs, 2);

    // After stop() a change to a value read earlier no longer queues a run.
    refresh.stop();
    model.shown.set(9);
    settle();
    EXPECT_EQ(runs, 2);
}

TEST(ObservedRefresh, aRefreshQueuedBeforeItsOwnerDiedDoesNotRun)
{
    Model model;
    QObject context;
    int runs = 0;
    // Held by pointer so that it can be destroyed while context lives on. The queued run must
    // therefore be cancelled by the refresh's own end, not by the context's.
    auto refresh = std::make_unique<ObservedRefresh>(&context, [&] {
        ++runs;
        model.shown.get();
    });
    refresh->start();
    model.shown.set(1); // queues a re-run
    refresh.reset();
    settle();
    // The one run is the one made by start().
    EXPECT_EQ(runs, 1);
}

TEST(ObservedCanvas, paintsItsFunctionAndLetsThePointerThrough)
{
    Model model;
    ObservedCanvas canvas;
    canvas.resize(10, 10);
    int paints = 0;
    canvas.setPaint([&](QPainter& painter, QSizeF size) {
        ++paints;
        EXPECT_EQ(size, QSizeF(10, 10));
        // The value is painted as alpha, so the picture itself shows which value was read: 0 gives
        // 50 and 2 gives 150.
        painter.fillRect(QRectF(0, 0, 1, 1), QColor(0, 0, 0, model.shown.get() * 50 + 50));
    });
    canvas.show();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return paints > 0; }));
    settle();
    const int first = paints;
    model.shown.set(2);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return paints > first; }));
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage image = canvas.grab().toImage();
    // The alpha comes back as 2 x 50 + 50 = 150 only if the canvas puts no opaque background under
    // the painting.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 150);
}

} // namespace
} // namespace zorv::ui
