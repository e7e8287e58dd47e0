// The fast paint (cached grid layer, own line raster, one blit) must look like
// the step-by-step paint through the DC's own line calls: every line pixel of
// one lies within one pixel of a line pixel of the same colour in the other,
// and for pictures made of horizontal and vertical segments the runs agree
// pixel for pixel. Grid and labels come from the same drawing steps in both.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "display/WaveformPanel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

using Samples = std::vector<std::int16_t>;

struct Shape {
    std::string name;
    int width, height;
    Samples ch1, ch2;
    bool xy = false;
    bool spectra = false;
    bool straightSegmentsOnly = false;  // every segment horizontal or vertical
};

Samples Make(int n, const std::function<int(int)>& f) {
    Samples s(n);
    for (int k = 0; k < n; ++k) s[k] = static_cast<std::int16_t>(f(k));
    return s;
}

std::vector<Shape> Shapes() {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-1800, 1800);
    const auto square = [](int halfPeriod, int offset, int level) {
        return [=](int k) { return ((k + offset) / halfPeriod) % 2 ? level : -level; };
    };
    const auto sine = [](double periods, int n, double amplitude) {
        return [=](int k) {
            return static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * periods * k / n)));
        };
    };
    // At 1024 pixels for 4096 samples four samples share a column: with an
    // offset of 126 every edge falls inside a column and is vertical.
    std::vector<Shape> shapes;
    shapes.push_back({"square", 1024, 600, Make(4096, square(128, 126, 1200)),
                      Make(4096, square(512, 126, 700)), false, false, true});
    shapes.push_back({"clipping square", 1024, 600, Make(4096, square(256, 126, 30000)),
                      Make(4096, square(64, 126, -2048)), false, false, true});
    shapes.push_back({"xy square", 1024, 601, Make(4096, square(256, 0, 1500)),
                      Make(4096, square(256, 128, 1000)), true, false, true});
    shapes.push_back({"noise", 1320, 800, Make(4096, [&](int) { return noise(rng); }),
                      Make(1000, [&](int) { return noise(rng) / 3; })});
    shapes.push_back({"clipping sine", 1320, 800, Make(4096, sine(3, 4096, 3000)),
                      Make(4096, sine(5.5, 4096, 2047))});
    shapes.push_back(
        {"sparse sine", 641, 479, Make(200, sine(2, 200, 1500)), Make(200, sine(1, 200, 1900))});
    shapes.push_back(
        {"xy circle beyond full scale", 1320, 800, Make(2048, sine(4, 2048, 2600)),
         Make(2048, [](int k) { return static_cast<int>(2600 * std::cos(8 * M_PI * k / 2048)); }),
         true});
    shapes.push_back({"spectra", 1320, 800, Make(4096, sine(40, 4096, 1500)),
                      Make(4096, square(300, 0, 800)), false, true});
    shapes.push_back({"spectra of 1000 samples", 900, 500, Make(1000, sine(33, 1000, 1800)),
                      Make(1000, [&](int) { return noise(rng); }), false, true});
    return shapes;
}

struct Image {
    explicit Image(const wxImage& image)
        : w(image.GetWidth()), h(image.GetHeight()), rgb(image.GetData()) {}
    bool Is(int x, int y, const Rgb& c) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* p = rgb + 3 * (static_cast<std::size_t>(y) * w + x);
        return p[0] == c.r && p[1] == c.g && p[2] == c.b;
    }
    int w, h;
    const unsigned char* rgb;
};

constexpr Rgb kLineColours[] = {Channel1Colour, Channel2Colour, MarkerColour};

// Line pixels of `a` with no pixel of the same colour in the 3x3 block around
// them in `b`, unless `b` has another line over that very pixel (a later line
// hides it there).
int StrayPixels(const Image& a, const Image& b, std::string& where) {
    int stray = 0;
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            for (const Rgb& c : kLineColours) {
                if (!a.Is(x, y, c)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = b.Is(x + dx, y + dy, c);
                }
                for (const Rgb& other : kLineColours) near = near || b.Is(x, y, other);
                if (!near && stray++ == 0) where = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return stray;
}

// Maximal runs of at least three pixels of one line colour, along rows
// (vertical == false) or columns: (colour index, line, start, length).
std::set<std::tuple<int, int, int, int>> Runs(const Image& image, bool vertical) {
    std::set<std::tuple<int, int, int, int>> runs;
    const int lines = vertical ? image.w : image.h;
    const int length = vertical ? image.h : image.w;
    for (int ci = 0; ci < 3; ++ci) {
        for (int line = 0; line < lines; ++line) {
            int start = -1;
            for (int i = 0; i <= length; ++i) {
                const bool on = i < length && (vertical ? image.Is(line, i, kLineColours[ci])
                                                        : image.Is(i, line, kLineColours[ci]));
                if (on && start < 0) start = i;
                if (!on && start >= 0) {
                    if (i - start >= 3) runs.insert({ci, line, start, i - start});
                    start = -1;
                }
            }
        }
    }
    return runs;
}

class PaintEquivalenceTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "plot");
        m_panel = new WaveformPanel(m_frame, wxID_ANY);
    }
    void TearDown() override { m_frame->Destroy(); }

    wxImage Render(bool reference, int w, int h) {
        wxBitmap bitmap(w, h, 24);
        {
            wxMemoryDC dc(bitmap);
            if (reference) {
                m_panel->DrawReference(dc, wxSize(w, h));
            } else {
                m_panel->Draw(dc, wxSize(w, h));
            }
        }
        return bitmap.ConvertToImage();
    }

    wxFrame* m_frame = nullptr;
    WaveformPanel* m_panel = nullptr;
};

TEST_F(PaintEquivalenceTest, FastPaintMatchesReferencePaintForEveryShape) {
    // One channel at a time: where two traces overlap, a one-pixel difference
    // in where the first one runs can be hidden by the second in one picture
    // and not in the other, which says nothing about either raster.
    for (const Shape& shape : Shapes()) {
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(shape.name + ", channel " + std::to_string(channel + 1));
            PlotView view;
            view.xyMode = shape.xy;
            view.showTrace = {channel == 0, channel == 1};
            view.showSpectrum = {shape.spectra && channel == 0, shape.spectra && channel == 1};
            view.syncLevel = -700;
            view.syncPosition = 1000;
            m_panel->SetView(view);
            m_panel->SetFrameData(shape.ch1, shape.ch2,
                                  MakeFrameHeader(static_cast<std::uint32_t>(shape.ch1.size())));

            const wxImage fastImage = Render(false, shape.width, shape.height);
            const wxImage referenceImage = Render(true, shape.width, shape.height);
            const Image fast(fastImage), reference(referenceImage);
            std::string where;
            EXPECT_EQ(StrayPixels(fast, reference, where), 0)
                << "fast pixel far from reference at " << where;
            EXPECT_EQ(StrayPixels(reference, fast, where), 0)
                << "reference pixel far from fast at " << where;
            if (shape.straightSegmentsOnly) {
                EXPECT_EQ(Runs(fast, false), Runs(reference, false));
                EXPECT_EQ(Runs(fast, true), Runs(reference, true));
            }
            // Grid and labels are the same pixels wherever no line covers them.
            int lineFree = 0, differ = 0;
            for (int y = 0; y < fast.h; ++y) {
                for (int x = 0; x < fast.w; ++x) {
                    bool line = false;
                    for (const Rgb& c : kLineColours) {
                        line = line || fast.Is(x, y, c) || reference.Is(x, y, c);
                    }
                    if (line) continue;
                    ++lineFree;
                    const std::size_t at = 3 * (static_cast<std::size_t>(y) * fast.w + x);
                    differ += !std::equal(fast.rgb + at, fast.rgb + at + 3, reference.rgb + at);
                }
            }
            EXPECT_GT(lineFree, fast.w * fast.h / 2);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST_F(PaintEquivalenceTest, GridLayerFollowsWhatItShows) {
    // The cached grid must not outlive a change of what it depends on.
    const Samples flat(4096, 0);
    m_panel->SetFrameData(flat, flat, MakeFrameHeader(4096));
    const auto same = [&](const char* what) {
        const wxImage fast = Render(false, 800, 500);
        const wxImage reference = Render(true, 800, 500);
        EXPECT_EQ(
            std::vector<unsigned char>(fast.GetData(), fast.GetData() + 800 * 500 * 3),
            std::vector<unsigned char>(reference.GetData(), reference.GetData() + 800 * 500 * 3))
            << what;
    };
    PlotView view;
    view.showTrace = {false, false};  // no lines: the pictures are equal byte for byte
    view.xyMode = true;
    m_panel->SetView(view);
    same("first paint");
    view.syncPosition = 3000;
    m_panel->SetView(view);
    same("sync position");
    view.scaleMv[0] = 200.0f;
    view.showSpectrum = {true, false};
    m_panel->SetView(view);
    same("scale and spectrum flag");
    m_panel->SetFrameData(flat, flat, MakeFrameHeader(1000));
    same("points");
    FrameHeader slower = MakeFrameHeader(1000);
    slower.SetSampleInterval(40);
    m_panel->SetFrameData(flat, flat, slower);
    same("sample interval");
    view.options.spectrumZoom = 5;
    m_panel->SetView(view);
    same("spectrum span");
    view.options.largeLabels = true;
    m_panel->SetView(view);
    same("label size");
    view.options.measurements = true;
    m_panel->SetView(view);
    same("readouts over the picture");
}

TEST_F(PaintEquivalenceTest, NextPictureLeavesNothingOfTheLastOne) {
    // A paint over the same grid restores only what the last picture's lines
    // covered: whatever else changes (the frame, the sync level's marker, a
    // narrower trace, X-Y), the picture must be the one a new panel draws.
    const Shape noise = Shapes()[3];
    const Shape sine = Shapes()[4];
    PlotView wide;
    wide.options.traceWidth = 3;
    wide.showSpectrum = {true, true};
    PlotView narrow = wide;
    narrow.options.traceWidth = 1;
    narrow.syncLevel = 1500;
    PlotView xy = narrow;
    xy.xyMode = true;
    struct Step {
        const char* what;
        const Shape& shape;
        PlotView view;
    };
    const std::vector<Step> steps = {{"noise, wide", noise, wide},
                                     {"sine, narrow, marker moved", sine, narrow},
                                     {"noise, narrow", noise, narrow},
                                     {"x-y", sine, xy},
                                     {"x-y, other frame", noise, xy}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const FrameHeader header =
            MakeFrameHeader(static_cast<std::uint32_t>(step.shape.ch1.size()));
        m_panel->SetView(step.view);
        m_panel->SetFrameData(step.shape.ch1, step.shape.ch2, header);
        const wxImage again = Render(false, step.shape.width, step.shape.height);

        auto* fresh = new WaveformPanel(m_frame, wxID_ANY);
        fresh->SetView(step.view);
        fresh->SetFrameData(step.shape.ch1, step.shape.ch2, header);
        wxBitmap bitmap(step.shape.width, step.shape.height, 24);
        {
            wxMemoryDC dc(bitmap);
            fresh->Draw(dc, wxSize(step.shape.width, step.shape.height));
        }
        fresh->Destroy();
        const wxImage first = bitmap.ConvertToImage();
        const std::size_t bytes =
            static_cast<std::size_t>(step.shape.width) * step.shape.height * 3;
        EXPECT_TRUE(std::equal(again.GetData(), again.GetData() + bytes, first.GetData()));
    }
}

// The readouts' text sizes are kept from paint to paint while their texts,
// the fonts and the DC stay: whatever changes (the figures with the frame,
// the large labels, the banner), the picture must be the one a new panel,
// which has measured nothing yet, draws.
TEST_F(PaintEquivalenceTest, ReadoutsFollowTheirTextAndFontAsANewPanelDrawsThem) {
    const Shape square = Shapes()[0];
    const Shape sine = Shapes()[4];
    PlotView readouts;
    readouts.showSpectrum = {true, true};
    readouts.options.measurements = true;
    readouts.options.cursors = true;
    PlotView large = readouts;
    large.options.largeLabels = true;
    struct Step {
        const char* what;
        const Shape& shape;
        PlotView view;
        const char* notice;
    };
    const std::vector<Step> steps = {{"square", square, readouts, ""},
                                     {"sine: other figures", sine, readouts, ""},
                                     {"sine again", sine, readouts, ""},
                                     {"large labels", sine, large, ""},
                                     {"banner", square, large, "Lost COM3"},
                                     {"small labels again", square, readouts, "Lost COM3"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const FrameHeader header =
            MakeFrameHeader(static_cast<std::uint32_t>(step.shape.ch1.size()));
        m_panel->SetView(step.view);
        m_panel->SetFrameData(step.shape.ch1, step.shape.ch2, header);
        m_panel->SetNotice(step.notice);
        const wxImage again = Render(false, step.shape.width, step.shape.height);

        auto* fresh = new WaveformPanel(m_frame, wxID_ANY);
        fresh->SetView(step.view);
        fresh->SetFrameData(step.shape.ch1, step.shape.ch2, header);
        fresh->SetNotice(step.notice);
        wxBitmap bitmap(step.shape.width, step.shape.height, 24);
        {
            wxMemoryDC dc(bitmap);
            fresh->Draw(dc, wxSize(step.shape.width, step.shape.height));
        }
        fresh->Destroy();
        const wxImage first = bitmap.ConvertToImage();
        const std::size_t bytes =
            static_cast<std::size_t>(step.shape.width) * step.shape.height * 3;
        EXPECT_TRUE(std::equal(again.GetData(), again.GetData() + bytes, first.GetData()));
    }
}

// The overlay's lines are drawn from layouts kept from paint to paint: they
// must come out as the DC's own DrawText sets them. The overlay's boxes and
// lines drawn again through wx over a copy of the picture change nothing.
TEST_F(PaintEquivalenceTest, KeptLayoutsDrawTheReadoutsAsTheDcDoes) {
    const Shape sine = Shapes()[4];
    PlotView view;
    view.showSpectrum = {true, true};
    view.options.measurements = true;
    view.options.cursors = true;
    const int w = sine.width;
    const int h = sine.height;
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large labels" : "labels");
        view.options.largeLabels = large;
        m_panel->SetView(view);
        m_panel->SetFrameData(sine.ch1, sine.ch2,
                              MakeFrameHeader(static_cast<std::uint32_t>(sine.ch1.size())));
        m_panel->SetNotice("Lost COM3", true);
        Render(false, w, h);  // a first paint lays the lines out; the next one reuses them
        const wxImage kept = Render(false, w, h);

        wxBitmap bitmap(kept);
        wxMemoryDC dc(bitmap);
        // As the panel draws its layers: no antialiasing of the shapes.
        if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
        struct DcMeasure : TextMeasure {
            DcMeasure(wxDC& d, const WaveformPanel& p) : dc(d), panel(p) {}
            TextSize Measure(const std::string& text, PlotFont font) const override {
                dc.SetFont(panel.FontOf(font));
                const wxSize size = dc.GetTextExtent(wxString::FromUTF8(text));
                return {size.x, size.y};
            }
            wxDC& dc;
            const WaveformPanel& panel;
        } measure(dc, *m_panel);
        OverlayState state;
        state.cursors = m_panel->Cursors();
        state.notice = "Lost COM3";
        state.staleFrame = true;
        PlotScene scene;
        m_panel->Model().ComposeOverlay(w, h, measure, state, scene);
        // The boxes and their lines again, in order, through the DC's own calls:
        // each box is opaque, so what it covers is drawn anew.
        int texts = 0, lines = 0;
        for (const PlotStroke& s : scene) {
            const wxColour colour(s.colour.r, s.colour.g, s.colour.b);
            if (s.kind == PlotStroke::Kind::Box) {
                dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
                dc.SetBrush(wxBrush(wxColour(s.fill.r, s.fill.g, s.fill.b), wxBRUSHSTYLE_SOLID));
                dc.DrawRectangle(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
            } else if (s.kind != PlotStroke::Kind::Text) {
                ++lines;
                dc.SetPen(wxPen(colour, 1,
                                s.kind == PlotStroke::Kind::Line         ? wxPENSTYLE_SOLID
                                : s.kind == PlotStroke::Kind::DashedLine ? wxPENSTYLE_SHORT_DASH
                                                                         : wxPENSTYLE_DOT));
                dc.DrawLine(s.x0, s.y0, s.x1, s.y1);
            } else {
                ++texts;
                dc.SetFont(m_panel->FontOf(s.font));
                dc.SetTextForeground(colour);
                dc.DrawText(wxString::FromUTF8(s.text), s.x0, s.y0);
            }
        }
        dc.SelectObject(wxNullBitmap);
        EXPECT_GT(texts, 15);
        EXPECT_EQ(lines, 4);  // the cursors
        const wxImage byDc = bitmap.ConvertToImage();
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
        int differ = 0, fx = -1, fy = -1;
        for (std::size_t i = 0; i < bytes; ++i) {
            if (kept.GetData()[i] != byDc.GetData()[i]) {
                if (fx < 0) {
                    fx = int(i / 3) % w;
                    fy = int(i / 3) / w;
                }
                ++differ;
            }
        }
        EXPECT_EQ(differ, 0) << fx << "," << fy;
    }
}

}  // namespace
}  // namespace Varnel
