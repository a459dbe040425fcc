// Drawing a picture: the panels' pixels are written into the surface
// directly, the contour, frames, ticks and texts go through the drawing
// layer (shapes without smoothing, so that the contour keeps its exact
// colour; text smoothed).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pango/pango.h>

#include "eval/picture/pictureCells.h"
#include "eval/picture/pictureColours.h"
#include "eval/picture/pictureDraw.h"

namespace velmorinpicture {

namespace {

constexpr long fontPixels = 12;
// The captions of the axes and the colour bars.
constexpr const char *timeCaption = "Time (s)", *frequencyCaption = "Frequency (kHz)", *f0Caption = "F0 (Hz)",
                     *spectrogramCaption = "smoothed spectrogram (dB)", *aperiodicityCaption = "aperiodicity (dB)",
                     *noAperiodicity = "no aperiodicity";
constexpr int tickLength = 5;
constexpr int barGap = 8, barWidth = 12;

struct ContextFree {
    void operator()(qvDrawContext *dc) const { qvFreeDrawContext(dc); }
};
struct FontFree {
    void operator()(PangoFontDescription *d) const { pango_font_description_free(d); }
};

// Each cell's colour into its pixel, the cells laid from the rectangle's
// top-left corner.
void paintCells(qvDrawSurface *surface, const Rect &at, const Cells &cells)
{
    cairo_surface_t *image = qvDrawSurfaceCairo(surface);
    cairo_surface_flush(image);
    unsigned char *data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int r = 0; r < cells.rows; r++) {
        unsigned char *line = data + static_cast<ptrdiff_t>(at.y + r) * stride;
        for (int c = 0; c < cells.columns; c++) {
            const unsigned long bgr = levelColour(cells.at(c, r));
            // cairo's 24-bit pixels are 0x00RRGGBB words.
            const uint32_t rgb = static_cast<uint32_t>((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF));
            std::memcpy(line + 4 * static_cast<ptrdiff_t>(at.x + c), &rgb, sizeof rgb);
        }
    }
    cairo_surface_mark_dirty_rectangle(image, at.x, at.y, cells.columns, cells.rows);
}

// A colour bar: its levels from 1 at the top to 0 at the bottom.
Cells barCells(int height)
{
    Cells bar{barWidth, height, std::vector<double>(static_cast<size_t>(barWidth) * height)};
    for (int r = 0; r < height; r++) {
        const double level = height > 1 ? 1.0 - static_cast<double>(r) / (height - 1) : 1.0;
        std::fill_n(bar.levels.begin() + static_cast<ptrdiff_t>(r) * barWidth, barWidth, level);
    }
    return bar;
}

template <class... Values>
std::string format(const char *pattern, Values... values)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A tick's value with the digits after the point that tell steps of this
// size apart.
std::string tickLabel(double value, double step)
{
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return format("%.*f", decimals, value);
}

// The title line: the input's name, its rate and its length.
std::string titleOf(const std::string &name, double samplingFrequency, double seconds)
{
    return name + "    " + format("%.0f Hz", samplingFrequency) + "    " + format("%.3f s", seconds);
}

// The picture's texts: the drawing context with their font, colour and
// smoothing (shapes are drawn without), and the three ways a text is set.
class Lettering {
public:
    explicit Lettering(qvDrawSurface *surface)
        : dc_(qvCreateDrawContext(surface)), font_(qvCreateFontDescription(nullptr, 400, 0, fontPixels))
    {
        if (!ready()) return;
        qvSetDrawAntialias(dc_.get(), false, true);
        qvSetTextColor(dc_.get(), inkColour);
    }
    bool ready() const { return dc_ != nullptr && font_ != nullptr; }
    qvDrawContext *dc() const { return dc_.get(); }

    int width(const std::string &s)
    {
        long w = 0, h = 0;
        selectFont(0);
        qvTextExtent(dc_.get(), s.c_str(), &w, &h);
        return static_cast<int>(w);
    }

    // Text whose top left corner is at (x, y).
    void text(int x, int y, const std::string &s)
    {
        selectFont(0);
        qvTextOut(dc_.get(), x, y, s.c_str());
    }

    // Text centred on the given row, starting at x or (rightAligned) ending there.
    void textOnRow(int x, int row, const std::string &s, bool rightAligned)
    {
        long w = 0, h = 0;
        selectFont(0);
        qvTextExtent(dc_.get(), s.c_str(), &w, &h);
        qvTextOut(dc_.get(), rightAligned ? x - w : x, row - h / 2, s.c_str());
    }

    // Text read from the bottom up, centred on the given row, its top at x.
    void upwards(int x, int centre, const std::string &s)
    {
        const int w = width(s);
        selectFont(900);
        qvTextOut(dc_.get(), x, centre + w / 2, s.c_str());
    }

private:
    std::unique_ptr<qvDrawContext, ContextFree> dc_;
    std::unique_ptr<PangoFontDescription, FontFree> font_;

    void selectFont(long escapement)
    {
        const qvDrawFont f{font_.get(), escapement, 400, 0};
        qvSelectFont(dc_.get(), &f);
    }
};

class Painter {
public:
    Painter(qvDrawSurface *surface, const Analysis &a, const Layout &layout)
        : letters_(surface), dc_(letters_.dc()), surface_(surface), a_(a), layout_(layout)
    {
    }
    bool ready() const { return letters_.ready(); }
    // Whether a drawing failed (memory ran out), leaving the picture unfinished.
    bool failed() const { return qvDrawContextFailed(dc_); }

    void draw()
    {
        const qvDrawBrush hollow{1, 0};
        qvSelectBrush(dc_, &hollow);
        const Rect &upper = layout_.spectrogram, &strip = layout_.f0, &lower = layout_.aperiodicity;
        paintCells(surface_, upper, spectrogramCells(a_, upper.width, upper.height));
        // A parameter file may hold no aperiodicity: its panel says so on
        // the background, where cells of nothing would be the colour of
        // the floor.
        if (a_.aperiodicity != nullptr) {
            paintCells(surface_, lower, aperiodicityCells(a_, lower.width, lower.height));
        } else {
            letters_.textOnRow(lower.x + lower.width / 2 - letters_.width(noAperiodicity) / 2,
                               lower.y + lower.height / 2, noAperiodicity, false);
        }
        f0Axis();
        drawContour();
        for (const Rect *panel : {&upper, &strip, &lower}) {
            outline(*panel);
            timeTicks(*panel, panel == &lower);
        }
        frequencyAxis(upper);
        frequencyAxis(lower);
        letters_.text(upper.x + upper.width / 2 - letters_.width(timeCaption) / 2, lower.bottom() + 22, timeCaption);
        verticalText(4, upper, frequencyCaption);
        verticalText(4, strip, f0Caption);
        verticalText(4, lower, frequencyCaption);
        colourBar(upper, spectrogramRangeDb, spectrogramCaption);
        colourBar(lower, -aperiodicityFloorDb, aperiodicityCaption);
        letters_.text(upper.x, 8, titleOf(a_.name, a_.samplingFrequency, a_.seconds));
    }

private:
    Lettering letters_;
    qvDrawContext *dc_;
    qvDrawSurface *surface_;
    const Analysis &a_;
    const Layout &layout_;
    const F0Range range_ = f0Range(a_);

    double nyquist() const { return a_.samplingFrequency / 2.0; }

    void pen(int width, unsigned long colour)
    {
        const qvDrawPen p{QV_PEN_SOLID, width, colour};
        qvSelectPen(dc_, &p);
    }

    void line(int x0, int y0, int x1, int y1)
    {
        qvMoveTo(dc_, x0, y0);
        qvLineTo(dc_, x1, y1);
    }

    // Text read from the bottom up, centred on the rectangle's height, its
    // top at x.
    void verticalText(int x, const Rect &along, const std::string &s)
    {
        letters_.upwards(x, along.y + along.height / 2, s);
    }

    void outline(const Rect &r)
    {
        pen(1, inkColour);
        qvDrawRect(dc_, r.x - 1, r.y - 1, r.right() + 1, r.bottom() + 1);
    }

    // The voiced runs of columns in the F0 strip, each as one line.
    void drawContour()
    {
        const Rect &strip = layout_.f0;
        const std::vector<double> f0 = contour(a_, strip.width);
        pen(2, contourColour);
        for (int c = 0; c < strip.width; c++) {
            if (std::isnan(f0[static_cast<size_t>(c)])) continue;
            // A pen of even width at row y covers rows y - 1 and y: centred on the F0.
            const double height = f0HeightAt(strip, f0[static_cast<size_t>(c)], range_.low, range_.high);
            const int y = static_cast<int>(std::lround(std::clamp(height, strip.y + 1.0, 1.0 * strip.bottom())));
            const bool starts = c == 0 || std::isnan(f0[static_cast<size_t>(c - 1)]);
            if (starts) qvMoveTo(dc_, strip.x + c, y);
            qvLineTo(dc_, strip.x + c, y);
            const bool ends = c + 1 == strip.width || std::isnan(f0[static_cast<size_t>(c + 1)]);
            // A line leaves out its end point: the run's last column is drawn too.
            if (ends) qvLineTo(dc_, strip.x + c + 1, y);
        }
    }

    // The F0 strip's ticks in Hz, each with a grid line across the strip.
    void f0Axis()
    {
        const Rect &strip = layout_.f0;
        for (double f : logTicks(range_.low, range_.high, strip.height, 16)) {
            const int y = f0RowAt(strip, f, range_.low, range_.high);
            pen(1, gridColour);
            line(strip.x, y, strip.right(), y);
            pen(1, inkColour);
            line(strip.x - 1 - tickLength, y, strip.x - 1, y);
            letters_.textOnRow(strip.x - 3 - tickLength, y, format("%g", f), true);
        }
    }

    void frequencyAxis(const Rect &panel)
    {
        const double kHz = nyquist() / 1000.0;
        const std::vector<double> at = ticks(kHz, panel.height / 36);
        const double step = at.size() > 1 ? at[1] : kHz;
        pen(1, inkColour);
        for (double f : at) {
            const int y = rowAt(panel, f * 1000.0, nyquist());
            line(panel.x - 1 - tickLength, y, panel.x - 1, y);
            letters_.textOnRow(panel.x - 3 - tickLength, y, tickLabel(f, step), true);
        }
    }

    void timeTicks(const Rect &panel, bool labelled)
    {
        const std::vector<double> at = ticks(a_.seconds, panel.width / 80);
        const double step = at.size() > 1 ? at[1] : a_.seconds;
        pen(1, inkColour);
        for (double t : at) {
            const int x = columnAt(panel, t, a_.seconds);
            line(x, panel.bottom(), x, panel.bottom() + tickLength);
            if (!labelled) continue;
            const std::string label = tickLabel(t, step);
            letters_.text(x - letters_.width(label) / 2, panel.bottom() + tickLength + 1, label);
        }
    }

    // The bar of the colour map beside a panel, labelled in dB from 0 at the
    // top (the loudest pixel, or fully aperiodic) down to -range at the bottom.
    void colourBar(const Rect &panel, double range, const char *caption)
    {
        const Rect bar{panel.right() + barGap, panel.y, barWidth, panel.height};
        paintCells(surface_, bar, barCells(bar.height));
        outline(bar);
        const std::vector<double> at = ticks(range, panel.height / 28);
        const double step = at.size() > 1 ? at[1] : range;
        int labelsRight = bar.right();
        for (double db : at) {
            const int y = bar.y + static_cast<int>(std::lround(db / range * (bar.height - 1)));
            pen(1, inkColour);
            line(bar.right(), y, bar.right() + 3, y);
            const std::string label = tickLabel(db > 0.0 ? -db : 0.0, step);
            letters_.textOnRow(bar.right() + 5, y, label, false);
            labelsRight = std::max(labelsRight, bar.right() + 5 + letters_.width(label));
        }
        verticalText(labelsRight + 3, panel, caption);
    }
};

} // namespace

Surface drawPicture(const Analysis &a, const Layout &layout)
{
    Surface surface(qvCreateDrawSurface(layout.width, layout.height));
    if (surface == nullptr) return nullptr;
    qvClearDrawSurface(surface.get(), backgroundColour);
    Painter painter(surface.get(), a, layout);
    if (!painter.ready()) return nullptr;
    painter.draw();
    if (painter.failed()) return nullptr;
    return surface;
}

bool drawTextSample(const std::string &name)
{
    Surface surface(qvCreateDrawSurface(64, 64));
    if (surface == nullptr) return false;
    Lettering letters(surface.get());
    if (!letters.ready()) return false;
    // Every character the picture may set: the title with each digit, the
    // captions, and the ticks' signs and points.
    std::string sample = titleOf(name, 123456789.0, 0.5) + " -";
    for (const char *caption :
         {timeCaption, frequencyCaption, f0Caption, spectrogramCaption, aperiodicityCaption, noAperiodicity})
        sample += std::string(" ") + caption;
    if (letters.width(sample) <= 0) return false;
    letters.text(0, 0, sample);
    letters.upwards(0, 32, sample);
    return !qvDrawContextFailed(letters.dc());
}

} // namespace velmorinpicture
