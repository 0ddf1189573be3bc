/*
 * Tests for Cabinet, which holds three Sos cascades (cabinet, lowPass, highPass) that
 * select(choice, rate) points at table rows and Apply runs over a block. The tests check which
 * tables choices 2 to 5 pick at each rate, and that other choices leave filters and state
 * untouched. They also check that selecting a cabinet clears all state, even when it is already
 * selected. Apply must match the three cascades run one after another, and a cabinet never
 * selected must pass the block through. The helpers compare filters by table pointers, section
 * count and raw state bytes.
 */
#include "dsp/Cabinet.h"

#include "CabinetTables.h"
#include "FilterTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = u (rng);
    return x;
}

void run (Cabinet& c, std::vector<float>& x)
{
    // The whole vector goes as one block, and the frame's rate field is always 44100, even for
    // cabinets selected at 48000.
    c.Apply ({ x.data(), (int) x.size(), 44100 });
}

bool allStatesZero (const Cabinet& c)
{
    for (const Sos* s : { &c.cabinet, &c.lowPass, &c.highPass })
        for (int k = 0; k < s->sectionCount; ++k)
            if (s->state[k][0] != 0.0f || s->state[k][1] != 0.0f)
                return false;
    return true;
}

bool sameSos (const Sos& a, const Sos& b)
{
    // memcmp compares the bit patterns of the whole state array, so sections past sectionCount
    // count too, and 0.0 differs from -0.0.
    return a.coefficients == b.coefficients && a.gains == b.gains && a.sectionCount == b.sectionCount
        && std::memcmp (a.state, b.state, sizeof a.state) == 0;
}

bool sameFilters (const Cabinet& a, const Cabinet& b)
{
    return a.row == b.row && sameSos (a.cabinet, b.cabinet) && sameSos (a.lowPass, b.lowPass)
        && sameSos (a.highPass, b.highPass);
}
} // namespace

TEST (Cabinet, SelectPointsAtTheWorkingRatesTablesForChoicesTwoToFive)
{
    struct Case { int rate; const float* rows; const float* gains; const float* lp; const float* lpGains; const float* hp; const float* hpGains; };
    const Case cases[] {
        { 44100, hpsos2_44100, hpgain2_44100, hpsoslp2_44100, hpgainlp2_44100, hpsoshp2_44100, hpgainhp2_44100 },
        { 48000, hpsos2_48000, hpgain2_48000, hpsoslp2_48000, hpgainlp2_48000, hpsoshp2_48000, hpgainhp2_48000 },
    };
    for (const auto& c : cases)
        for (int choice = 2; choice <= 5; ++choice)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " choice " << choice);
            auto cab = std::make_unique<Cabinet>();
            cab->select (choice, c.rate);
            EXPECT_EQ (cab->row, choice - 2);
            // The row stride is 150 floats, 25 sections of 6 coefficients, and the gains stride is
            // 26, 25 scale values plus the output gain. For example, choice 4 gives row 2, offsets
            // 300 and 52.
            EXPECT_EQ (cab->cabinet.coefficients, c.rows + 150 * (choice - 2));
            EXPECT_EQ (cab->cabinet.gains, c.gains + 26 * (choice - 2));
            EXPECT_EQ (cab->cabinet.sectionCount, 25);
            EXPECT_EQ (cab->lowPass.coefficients, c.lp);
            EXPECT_EQ (cab->lowPass.gains, c.lpGains);
            EXPECT_EQ (cab->lowPass.sectionCount, 2);
            EXPECT_EQ (cab->highPass.coefficients, c.hp);
            EXPECT_EQ (cab->highPass.gains, c.hpGains);
            EXPECT_EQ (cab->highPass.sectionCount, 1);
        }
}

TEST (Cabinet, ChoicesOutsideTheRowsChangeNothing)
{
    Cabinet cab;
    cab.select (4, 48000);
    auto x = noise (700, 1);
    run (cab, x);
    // Nonzero state is needed here, or a select that wrongly cleared the state would still compare
    // equal to the copy.
    ASSERT_FALSE (allStatesZero (cab));
    const Cabinet before = cab;

    for (int choice : { 1, 0, -1, 6, 13 })
    {
        // The rate differs from the 48000 selected above, so an ignored choice must not switch to
        // the 44100 tables either.
        cab.select (choice, 44100);
        EXPECT_TRUE (sameFilters (cab, before)) << "choice " << choice;
    }
}

TEST (Cabinet, SwitchingCabinetsClearsTheState)
{
    Cabinet used;
    used.select (2, 44100);
    auto x = noise (2000, 2);
    run (used, x);
    ASSERT_FALSE (allStatesZero (used));

    // The first pass switches rows; the second reselects the row already in use, and it must still
    // clear the state.
    for (int choice : { 3, 3 })   // another cabinet, then the same one again
    {
        used.select (choice, 44100);
        EXPECT_TRUE (allStatesZero (used));

        Cabinet fresh;
        fresh.select (choice, 44100);
        auto a = noise (1000, 3), b = a;
        run (used, a);
        run (fresh, b);
        EXPECT_EQ (0, std::memcmp (a.data(), b.data(), sizeof (float) * a.size())) << "starts from silence like a new cabinet";
    }
}

TEST (Cabinet, ApplyEqualsTheThreeCascadesRunSectionMajor)
{
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> lengths (1, 900);
    for (int rate : { 44100, 48000 })
        for (int choice = 2; choice <= 5; ++choice)
        {
            SCOPED_TRACE (testing::Message() << rate << " choice " << choice);
            Cabinet cab;
            cab.select (choice, rate);
            // These copies are taken right after select, so they start from the cleared state and
            // carry it across the 12 blocks in step with cab.
            Sos main = cab.cabinet, lp = cab.lowPass, hp = cab.highPass;
            for (int b = 0; b < 12; ++b)
            {
                // The first three blocks have lengths 1, 2 and 3, and the rest are random lengths
                // from 1 to 900.
                const int n = b < 3 ? b + 1 : lengths (rng);
                auto expected = noise (n, 100u + (unsigned) b);
                auto actual = expected;
                main.SosApply (expected.data(), n);
                lp.SosApply (expected.data(), n);
                hp.SosApply (expected.data(), n);
                run (cab, actual);
                ASSERT_EQ (0, std::memcmp (expected.data(), actual.data(), sizeof (float) * (size_t) n)) << "block " << b;
            }
        }
}

TEST (Cabinet, NothingSelectedLeavesTheBlockAlone)
{
    Cabinet cab;
    auto x = noise (64, 4), y = x;
    run (cab, y);
    // Without any select call, Apply leaves every sample unchanged.
    EXPECT_EQ (x, y);
}
