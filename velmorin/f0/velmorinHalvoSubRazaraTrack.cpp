// The tracker: links the per-frame candidates into one F0 contour. A
// contour starts at a frame with a clean candidate in a low-passed stretch
// of the signal, reaches back up to 100 ms, and runs forward while the
// nearest candidate stays within a relative jump of the last one taken.
#include <cmath>
#include <vector>

#include "base/qvNumber.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

namespace {

// Walks the frames from first to last and writes the candidates it picks over the defaults that
// f0track5 has put in the output vectors. The Tracker constructor first finds each frame's least
// noisy candidate, which step relies on. Step looks for a start, has backward fill the frames
// before it, then moves on one frame at a time, or hands over to forward when even the least noisy
// candidate is above 0.12. tracking_ and ref_, the reference frequency, carry the contour from one
// call to the next.
struct Nearest {
    long row;
    double error;
};

// Borrows the input matrices and output vectors and frees none of them, so they must outlive it.
class Tracker {
public:
    // shiftm, in ms, sets the limits: at 4 ms thr_ is 0.08, back_ is 25 frames and ahead_ is 2.5.
    Tracker(qvDMatrices info, qvDVectors pwinfo, double shiftm, qvBool allparam, long n, qvDVectors out)
        : f_(info->matrix[0]), noise_(info->matrix[1]), allparam_(allparam != QV_FALSE), out_(out), n_(n),
          thr_(0.04 * std::sqrt(shiftm)), back_(100.0 / shiftm), ahead_(10.0 / shiftm)
    {
        if (allparam_) {
            slope_ = info->matrix[2];
            amplitude_ = info->matrix[3];
        }
        const qvDVector total = pwinfo->vector[0], high = pwinfo->vector[1];
        hfr_.resize(total->length);
        // Ratio of the two powers in dB; the -2 limit used below is a ratio of about 0.63.
        for (long i = 0; i < total->length; i++) hfr_[i] = 10.0 * std::log10(high->data[i] / total->data[i]);
        minR_.resize(n);
        best_.resize(n);
        for (long j = 0; j < n; j++) {
            best_[j] = 0;
            minR_[j] = r(0, j);
            for (long cr = 1; cr < f_->row; cr++) {
                // Strictly smaller, so a tie keeps the lower row.
                if (r(cr, j) < minR_[j]) {
                    minR_[j] = r(cr, j);
                    best_[j] = cr;
                }
            }
        }
    }

    // One step of the walk from ii; answers the next position.
    long step(long ii)
    {
        if (!tracking_) {
            if (!(minR_[ii] < 0.12 && hfr_[ii] < -2.0)) return ii + 1;
            backward(ii);
            // backward leaves ref_ at the earliest frame it took, so the start's own candidate is
            // put back before going on.
            ref_ = f_->data[best_[ii]][ii];
            tracking_ = true;
        }
        const double e = ref_ > 0.0 && ref_ < 10000.0 ? nearest(ii, ref_).error : 10.0;
        if (minR_[ii] > 0.12) return forward(ii);
        ii++;
        if (ii >= n_) return ii;
        const long cr = nearest(ii, ref_).row;
        const double x = f_->data[cr][ii];
        if (e < thr_ && (hfr_[ii] < -2.0 || x > 1000.0)) {
            take(ii, cr);
            ref_ = x;
        } else {
            // ii is returned without being taken, so the next call tests this same frame as a new
            // start.
            tracking_ = false;
        }
        return ii;
    }

private:
    double r(long cr, long i) const { return std::sqrt(noise_->data[cr][i]); }

    // The first row with the smallest relative distance to ref.
    Nearest nearest(long i, double ref) const
    {
        Nearest best{0, std::abs(f_->data[0][i] - ref) / ref};
        for (long cr = 1; cr < f_->row; cr++) {
            const double e = std::abs(f_->data[cr][i] - ref) / ref;
            if (e < best.error) best = {cr, e};
        }
        return best;
    }
    static double penalised(double e, double ref, double x)
    {
        // Each frequency above 10000 adds 1, which exceeds thr_ for shifts below 625 ms (0.04 * 25
        // = 1) and so ends the contour.
        return e + (ref > 10000.0 ? 1.0 : 0.0) + (x > 10000.0 ? 1.0 : 0.0);
    }

    void take(long i, long cr)
    {
        out_->vector[0]->data[i] = f_->data[cr][i];
        out_->vector[1]->data[i] = r(cr, i);
        if (allparam_) {
            out_->vector[2]->data[i] = slope_->data[cr][i];
            out_->vector[3]->data[i] = amplitude_->data[cr][i];
        }
    }

    void backward(long ii)
    {
        ref_ = f_->data[best_[ii]][ii];
        // The walk begins at ii itself, so the starting frame is written here too; frames an
        // earlier contour took may be overwritten.
        for (long i = ii; static_cast<double>(i) >= static_cast<double>(ii) - back_ && i >= 0; i--) {
            const Nearest c = nearest(i, ref_);
            const double x = f_->data[c.row][i];
            if (penalised(c.error, ref_, x) > thr_) break;
            // A noisy frame is still accepted when its candidate is at 1000 Hz or above, or when
            // hfr_ is -18 dB or lower.
            if ((r(c.row, i) > 0.9 || hfr_[i] > -2.0) && x < 1000.0 && hfr_[i] > -18.0) break;
            take(i, c.row);
            ref_ = x;
        }
    }

    // Answers where the walk goes on.
    long forward(long ii)
    {
        for (long i = ii;; i++) {
            // Frames more than 10 ms apart are not linked in one pass.
            if (i > ii && 1.0 > ahead_) return i;
            const Nearest c = nearest(i, ref_);
            const double x = f_->data[c.row][i];
            const double e = penalised(c.error, ref_, x);
            if (e < thr_ && (x >= 1000.0 || hfr_[i] < -2.0)) {
                take(i, c.row);
                ref_ = x;
            }
            // A frame taken just above can still end the contour here, when its noise is over 0.9.
            if (e > thr_ || r(c.row, i) > 0.9 || (hfr_[i] > -2.0 && x < 1000.0)) {
                ref_ = 0.0;
                tracking_ = false;
                return i + 1;
            }
            if (i + 1 >= n_) return n_;
        }
    }

    qvDMatrix f_, noise_, slope_ = nullptr, amplitude_ = nullptr;
    bool allparam_;
    qvDVectors out_;
    long n_;
    double thr_, back_, ahead_;
    std::vector<double> hfr_, minR_;
    std::vector<long> best_;
    bool tracking_ = false;
    double ref_ = 0.0;
};

// n entries of value.
qvDVector filled(long n, double value)
{
    qvDVector v = xdvalloc(n);
    std::fill_n(v->data, n, value);
    return v;
}

} // namespace

qvDVectors f0track5(qvDMatrices f0infomat, qvDVectors pwinfo, double shiftm, qvBool allparam_flag,
                    qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent, qvBool *cancel_flag)
{
    const long members = allparam_flag ? 4 : 2;
    if (f0infomat == nullptr || f0infomat->num_matrix < members || pwinfo == nullptr || pwinfo->num_vector < 2 ||
        !(shiftm > 0.0)) {
        return nullptr;
    }
    // The constructor and nearest read row 0 without a test, so a matrix with no rows is refused.
    for (long m = 0; m < members; m++) {
        if (f0infomat->matrix[m] == nullptr || f0infomat->matrix[m]->row < 1) return nullptr;
    }
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    const long n = std::min(f0infomat->matrix[1]->col, pwinfo->vector[0]->length);
    velmorin::OwnedVectors out(xdvsalloc(members));
    // Frames that no contour reaches keep these values.
    out->vector[0] = filled(n, 0.0);
    out->vector[1] = filled(n, 1.0);
    if (allparam_flag) {
        out->vector[2] = filled(n, 1.0);
        out->vector[3] = filled(n, 0.0);
    }
    Tracker tracker(f0infomat, pwinfo, shiftm, allparam_flag, n, out.get());
    // Each step returns a position beyond ii, so the loop ends.
    for (long ii = 0; ii < n;) {
        ii = tracker.step(ii);
        if (!progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(ii) * 3.0 / n)))) break;
    }
    // On cancellation the partly filled vectors are freed with out; otherwise release hands them
    // to the caller.
    if (progress.cancelled()) return nullptr;
    progress.grow(3);
    return out.release();
}
