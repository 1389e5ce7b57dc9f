#include "Biquad.h"
#include <algorithm>
#include <emmintrin.h>

namespace
{
    /** Up to four consecutive filters of one chain, filter f in lane f. Lanes
        beyond the group's filters hold a filter of zero coefficients whose output
        is never used. */
    struct Lanes
    {
        __m128 k0, k1, k2, k3, k4, s1, s2, out;

        void load (const Biquad* f, int count) noexcept
        {
            alignas (16) float k[7][4] = {};
            for (int i = 0; i < count; ++i)
            {
                k[0][i] = f[i].c0;
                k[1][i] = f[i].c1;
                k[2][i] = f[i].c2;
                k[3][i] = f[i].c3;
                k[4][i] = f[i].c4;
                k[5][i] = f[i].v1;
                k[6][i] = f[i].v2;
            }
            k0 = _mm_load_ps (k[0]);
            k1 = _mm_load_ps (k[1]);
            k2 = _mm_load_ps (k[2]);
            k3 = _mm_load_ps (k[3]);
            k4 = _mm_load_ps (k[4]);
            s1 = _mm_load_ps (k[5]);
            s2 = _mm_load_ps (k[6]);
            out = _mm_setzero_ps();
        }

        void store (Biquad* f, int count) const noexcept
        {
            alignas (16) float v1[4], v2[4];
            _mm_store_ps (v1, s1);
            _mm_store_ps (v2, s2);
            for (int i = 0; i < count; ++i)
            {
                f[i].v1 = v1[i];
                f[i].v2 = v2[i];
            }
        }

        /** Lane 0 takes the new sample, lane f the output of lane f - 1 at the step before. */
        __m128 nextInput (float sample) const noexcept
        {
            const auto shifted = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (out), 4));
            return _mm_move_ss (shifted, _mm_set_ss (sample));
        }

        /** Biquad::processSample in every lane, operation for operation. */
        void step (__m128 in) noexcept
        {
            const auto negativeLimit = _mm_set1_ps (-Biquad::snapLimit), positiveLimit = _mm_set1_ps (Biquad::snapLimit);
            auto y = _mm_add_ps (_mm_mul_ps (k0, in), s1);
            y = _mm_and_ps (y, _mm_or_ps (_mm_cmplt_ps (y, negativeLimit), _mm_cmpgt_ps (y, positiveLimit)));
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (k1, in), _mm_mul_ps (k3, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (k2, in), _mm_mul_ps (k4, y));
            out = y;
        }

        /** A step in which only the active lanes take a sample: the others keep their state. */
        void stepMasked (__m128 in, __m128 active) noexcept
        {
            const auto old1 = s1, old2 = s2;
            step (in);
            s1 = _mm_or_ps (_mm_and_ps (active, s1), _mm_andnot_ps (active, old1));
            s2 = _mm_or_ps (_mm_and_ps (active, s2), _mm_andnot_ps (active, old2));
        }

        template <int lane>
        float output() const noexcept
        {
            return _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (lane, lane, lane, lane)));
        }
    };

    /** Runs filters [0, group) of each of the channels' chains over n samples. At
        step t lane f works on sample t - f; the last lane's output is the
        group's, group - 1 samples late. The first and last group - 1 steps have
        lanes with no sample to work on: those keep their state. */
    template <int group, int channels>
    void runGroup (Biquad* const* chains, float* const* x, int n) noexcept
    {
        Lanes lanes[channels];
        for (int c = 0; c < channels; ++c)
            lanes[c].load (chains[c], group);

        const auto laneIndex = _mm_set_epi32 (3, 2, 1, 0);
        const auto count = _mm_set1_epi32 (n);
        const int total = n + group - 1;

        const auto edgeStep = [&] (int t) noexcept {
            // Lane f is active when 0 <= t - f < n.
            const auto d = _mm_sub_epi32 (_mm_set1_epi32 (t), laneIndex);
            const auto active = _mm_castsi128_ps (_mm_andnot_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), d),
                                                                    _mm_cmpgt_epi32 (count, d)));
            for (int c = 0; c < channels; ++c)
            {
                lanes[c].stepMasked (lanes[c].nextInput (t < n ? x[c][t] : 0.0f), active);
                if (t >= group - 1)
                    x[c][t - (group - 1)] = lanes[c].template output<group - 1>();
            }
        };

        int t = 0;
        for (; t < std::min (group - 1, total); ++t)
            edgeStep (t);
        for (; t < n; ++t)
        {
            for (int c = 0; c < channels; ++c)
            {
                lanes[c].step (lanes[c].nextInput (x[c][t]));
                x[c][t - (group - 1)] = lanes[c].template output<group - 1>();
            }
        }
        for (; t < total; ++t)
            edgeStep (t);

        for (int c = 0; c < channels; ++c)
            lanes[c].store (chains[c], group);
    }

    template <int channels>
    void runChain (Biquad* const* chains, float* const* x, int numFilters, int n) noexcept
    {
        if (n <= 0)
            return;
        for (int first = 0; first < numFilters; first += 4)
        {
            Biquad* group[channels];
            for (int c = 0; c < channels; ++c)
                group[c] = chains[c] + first;
            switch (std::min (4, numFilters - first))
            {
                case 1: runGroup<1, channels> (group, x, n); break;
                case 2: runGroup<2, channels> (group, x, n); break;
                case 3: runGroup<3, channels> (group, x, n); break;
                default: runGroup<4, channels> (group, x, n); break;
            }
        }
    }
}

void BiquadChain::process (Biquad* filters, int numFilters, float* x, int numSamples) noexcept
{
    runChain<1> (&filters, &x, numFilters, numSamples);
}

void BiquadChain::processPair (Biquad* leftFilters, float* left, Biquad* rightFilters, float* right,
                               int numFilters, int numSamples) noexcept
{
    Biquad* chains[2] = { leftFilters, rightFilters };
    float* x[2] = { left, right };
    runChain<2> (chains, x, numFilters, numSamples);
}
