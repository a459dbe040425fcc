// Frames and bins gathered into pixels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "eval/picture/pictureCells.h"
#include "velmorin/velmorinAperiodicity.h"

namespace velmorinpicture {

namespace {

// Marks a cell without data; it passes through the arithmetic on levels unchanged.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// The bins of each row of a panel, top row (fs / 2) first.
std::vector<Span> binSpans(long bins, double nyquist, int rows)
{
    std::vector<Span> spans(static_cast<size_t>(rows));
    for (int r = 0; r < rows; r++) {
        // From DC to fs / 2 there are bins - 1 steps, hence the need for 2 bins or more. Cells
        // count upwards from DC but rows downwards from the top, so row 0 takes cell rows - 1.
        spans[static_cast<size_t>(r)] =
            cellSpan(bins, nyquist / static_cast<double>(bins - 1), nyquist, rows - 1 - r, rows);
    }
    return spans;
}

// The mean of the finite values among values[span]; not a number when none is.
template <class ValueAt>
double finiteMean(const Span &span, ValueAt valueAt)
{
    double sum = 0.0;
    long count = 0;
    for (long i = span.first; i < span.last; i++) {
        const double v = valueAt(i);
        if (std::isfinite(v)) {
            sum += v;
            count++;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : none;
}

// Each row of a panel from the values of one column's bins.
void fillColumn(Cells &cells, int column, const std::vector<Span> &bins, const double *values, double (*level)(double))
{
    for (int r = 0; r < cells.rows; r++) {
        // The mean is taken before the conversion to a level, so for the spectrogram it is powers
        // that are averaged, not decibels.
        const double mean = finiteMean(bins[static_cast<size_t>(r)], [&](long j) { return values[j]; });
        cells.levels[static_cast<size_t>(r) * cells.columns + column] = level(mean);
    }
}

Cells emptyCells(int columns, int rows)
{
    return {columns, rows, std::vector<double>(static_cast<size_t>(columns) * rows, none)};
}

// Zero power gives minus infinity, which spectrogramCells passes over when it looks for the
// loudest cell.
double powerDb(double power)
{
    return 10.0 * std::log10(power);
}

// Maps -40 dB to 0 and 0 dB to 1, so -10 dB gives 0.75.
double aperiodicityLevel(double db)
{
    return (db - aperiodicityFloorDb) / -aperiodicityFloorDb;
}

// One frame's sigmoid parameters as an aperiodicity spectrum in dB over the
// spectrogram's bins, as the tool converts them for synthesis.
qv::OwnedDMatrix sigmoidSpectrum(const double *parameters, double fs, long bins)
{
    qv::OwnedDMatrix frame(xdmalloc(1, 2));
    std::copy_n(parameters, 2, frame->data[0]);
    // The FFT length follows from the bins, 513 of them meaning 1024 points, so that the converted
    // row has the width the caller's spans index. The returned owner frees the spectrum.
    return qv::OwnedDMatrix(xvelmorinSigmoidToAperiodicity(frame.get(), 0.0, 1.0, 2.0, fs, 2 * (bins - 1), QV_FALSE));
}

} // namespace

Span cellSpan(long count, double step, double extent, int index, int cells)
{
    if (count < 1 || !(step > 0.0) || !(extent > 0.0) || cells < 1) return {};
    const double from = extent * index / cells, to = extent * (index + 1) / cells;
    // Clamping before the cast keeps far-off positions within 0 .. count, so a span never reaches
    // outside the samples.
    auto held = [&](double sample) { return static_cast<long>(std::clamp(sample, 0.0, static_cast<double>(count))); };
    // The last cell ends with the sample at the extent, which the division
    // may leave a rounding short of it.
    const double end = index + 1 == cells ? std::floor(to / step * (1.0 + 1e-12)) + 1.0 : std::ceil(to / step);
    // Both borders round up, so a sample on a border belongs to the cell that begins there and to
    // no other. Ten samples at step 1 over an extent of 10 in 4 cells give [0, 3), [3, 5), [5, 8)
    // and [8, 10).
    const Span span{held(std::ceil(from / step)), held(end)};
    if (!span.empty()) return span;
    // The last sample stands until count x step, where a track ends.
    const double middle = (from + to) / 2.0;
    if (!(middle < step * static_cast<double>(count))) return {};
    // Rounding may pass the last sample. With 3 samples at step 1, a cell over 2.5 .. 3.0 has its
    // middle at 2.75, which rounds to 3 and is held to sample 2; a cell over 3.0 .. 3.5 has
    // already been left empty.
    const long nearest = std::min(held(std::round(middle / step)), count - 1);
    return {nearest, nearest + 1};
}

Cells spectrogramCells(const Analysis &a, int columns, int rows)
{
    Cells cells = emptyCells(columns, rows);
    const qvDMatrix s = a.spectrogram.get();
    const std::vector<Span> bins = binSpans(s->col, a.samplingFrequency / 2.0, rows);
    std::vector<double> power(static_cast<size_t>(s->col));
    Span previous;
    for (int c = 0; c < columns; c++) {
        const Span frames = cellSpan(s->row, a.spectrogramShiftMs / 1000.0, a.seconds, c, columns);
        if (frames.empty()) continue;
        // Where frames are sparser than columns, neighbouring columns share a span and reuse the
        // averaged powers. The initial empty span matches no span that gets here.
        if (!(frames == previous)) {
            for (long j = 0; j < s->col; j++) {
                power[static_cast<size_t>(j)] = finiteMean(frames, [&](long i) { return s->data[i][j]; });
            }
            previous = frames;
        }
        fillColumn(cells, c, bins, power.data(), powerDb);
    }
    double loudest = -std::numeric_limits<double>::infinity();
    for (double db : cells.levels) {
        if (std::isfinite(db)) loudest = std::max(loudest, db);
    }
    // The loudest cell can be known only once all are filled, so levels hold dB until this step.
    // With the loudest at -20 dB, a cell at -55 dB becomes (-55 + 90) / 70 = 0.5.
    for (double &v : cells.levels) v = (v - (loudest - spectrogramRangeDb)) / spectrogramRangeDb;
    return cells;
}

Cells aperiodicityCells(const Analysis &a, int columns, int rows)
{
    Cells cells = emptyCells(columns, rows);
    const qvDMatrix ap = a.aperiodicity.get();
    if (ap == nullptr) return cells;
    const bool sigmoid = ap->col == 2;
    // Two columns are sigmoid parameters, not bins, so the rows are laid out over the
    // spectrogram's bins, which the converted spectrum will have.
    const long bins = sigmoid ? a.spectrogram->col : ap->col;
    const std::vector<Span> spans = binSpans(bins, a.samplingFrequency / 2.0, rows);
    qv::OwnedDMatrix converted;
    long previous = -1;
    for (int c = 0; c < columns; c++) {
        const Span frames = cellSpan(ap->row, a.aperiodicityShiftMs / 1000.0, a.seconds, c, columns);
        if (frames.empty()) continue;
        // Takes the lower middle of an even number of frames: [4, 8) gives frame 5.
        const long frame = frames.first + (frames.last - frames.first - 1) / 2;
        // Converts only when the frame changes, as several columns may show the same one; the -1
        // at the start matches no frame.
        if (sigmoid && frame != previous) converted = sigmoidSpectrum(ap->data[frame], a.samplingFrequency, bins);
        previous = frame;
        fillColumn(cells, c, spans, sigmoid ? converted->data[0] : ap->data[frame], aperiodicityLevel);
    }
    return cells;
}

F0Range f0Range(const Analysis &a)
{
    double low = a.f0Floor, high = a.f0Ceil;
    for (long i = 0; a.f0 != nullptr && i < a.f0->length; i++) {
        const double v = a.f0->data[i];
        if (!std::isfinite(v) || !(v > 0.0)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const double nyquist = a.samplingFrequency / 2.0;
    const double floor = std::clamp(low, 1.0, nyquist / 2.0);
    // The floor was held to half of nyquist, so twice the floor never exceeds nyquist, as clamp
    // requires, and the strip spans at least an octave.
    const double ceiling = std::clamp(high, 2.0 * floor, nyquist);
    // A range the track widened ends on a round value.
    auto roundOut = [](double f, bool up) {
        constexpr double steps[] = {1.0, 2.0, 5.0, 10.0};
        // The power of ten at or below f. For 37 it is 10, so rounding up gives 50 and rounding
        // down gives 20; the step of 10 serves values such as 70, which go up to 100.
        const double decade = std::pow(10.0, std::floor(std::log10(f)));
        if (up) {
            for (double m : steps) {
                if (m * decade >= f) return m * decade;
            }
        }
        double below = decade;
        for (double m : steps) {
            if (m * decade <= f) below = m * decade;
        }
        return below;
    };
    // Each end is rounded only if the track pushed it past the searched range. With a search from
    // 71 Hz, a track reaching down to 55 Hz starts the strip at 50, while an end left alone keeps
    // its exact value.
    return {floor < a.f0Floor ? roundOut(floor, false) : floor,
            ceiling > a.f0Ceil ? std::min(roundOut(ceiling, true), nyquist) : ceiling};
}

std::vector<double> contour(const Analysis &a, int columns)
{
    std::vector<double> f0(static_cast<size_t>(columns), none);
    if (a.f0 == nullptr) return f0;
    for (int c = 0; c < columns; c++) {
        const Span frames = cellSpan(a.f0->length, a.f0ShiftMs / 1000.0, a.seconds, c, columns);
        double sum = 0.0;
        long voiced = 0;
        for (long i = frames.first; i < frames.last; i++) {
            const double v = a.f0->data[i];
            if (std::isfinite(v) && v > 0.0) {
                sum += v;
                voiced++;
            }
        }
        // Two voiced frames of four draw a point, one of three does not. Unvoiced frames never
        // enter the mean, and an empty span fails the first test.
        if (voiced > 0 && 2 * voiced >= frames.last - frames.first)
            f0[static_cast<size_t>(c)] = sum / static_cast<double>(voiced);
    }
    return f0;
}

} // namespace velmorinpicture
