// Loads the built LV2 bundle through lilv, the library most LV2 hosts use,
// with host features and options built here: with and without
// bufs:boundedBlockLength, with and without a maximum block length, and runs
// of any length. This is what a host that does not bound its blocks (Ardour
// under PipeWire, Ingen, embedded hosts) does to the plug-in.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include "PrivateSettings.h"
#include "ProcessProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const pluginUri = "https://gravelmoor.audio/plugins/gravelmoor";
const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr double sampleRate = 48000.0;

// The host's URID map: URIs numbered from 1 in the order first asked for.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto it = ids.find (uri);
        if (it != ids.end())
            return it->second;
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }

    LV2_URID_Map* feature() { return &mapFeature; }

    std::string unmap (LV2_URID id) const
    {
        for (const auto& [uri, value] : ids)
            if (value == id)
                return uri;
        return {};
    }

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map mapFeature { this, mapCallback };
};

// What a host offers at instantiation.
struct HostOffer
{
    bool boundedBlockLength;
    bool options;
    int64_t maxBlockLength; // 0: the options carry no maximum block length
};

class World
{
public:
    World()
    {
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, GRAVELMOOR_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~World() { lilv_world_free (world); }

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};

World& sharedWorld()
{
    static World world;
    return world;
}

// One plug-in instance with all its ports connected to buffers of this host.
class HostedInstance
{
public:
    HostedInstance (const HostOffer& offer, int largestRun, World& hostWorld = sharedWorld())
        : world (hostWorld), plugin (hostWorld.plugin)
    {
        features.push_back ({ LV2_URID__map, urids.feature() });
        if (offer.boundedBlockLength)
            features.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });
        if (offer.options)
        {
            maxBlock = (int32_t) offer.maxBlockLength;
            if (offer.maxBlockLength > 0)
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength),
                                     sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
            features.push_back ({ LV2_OPTIONS__options, options.data() });
        }
        for (auto& feature : features)
            featurePointers.push_back (&feature);
        featurePointers.push_back (nullptr);

        lv2_atom_forge_init (&forge, urids.feature());
        if (plugin == nullptr)
            return;
        instance = lilv_plugin_instantiate (plugin, sampleRate, featurePointers.data());
        if (instance == nullptr)
            return;
        connectPorts ((size_t) largestRun);
        lilv_instance_activate (instance);
    }

    ~HostedInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const { return instance != nullptr; }

    // Queues a patch:Set of one of the plug-in's parameters (its ID, a plain
    // value) for the next run, as a host's generic controls send it.
    void setParameter (const std::string& id, float value)
    {
        pendingSets.emplace_back (std::string (pluginUri) + ":" + id, value);
    }

    // A host's transport position, as LV2 hosts send it (beats and tempo in
    // the time signature's beat unit).
    struct Position
    {
        float speed;
        double beat;
        float barBeat;
        float beatsPerMinute;
        int beatUnit;
        float beatsPerBar;
    };

    // Queues a time:Position for the next run.
    void sendPosition (const Position& position) { pendingPositions.push_back (position); }

    // Queues a patch:Get for one parameter (its ID), or for all of them.
    void getParameter (const std::string& id = {})
    {
        pendingGets.push_back (id.empty() ? std::string() : std::string (pluginUri) + ":" + id);
    }

    // The parameter values the plug-in reported (patch:Set) in the last run,
    // by parameter URI, in the order reported.
    const std::vector<std::pair<std::string, float>>& reported() const { return lastReported; }

    // The plug-in's state as a host saves it (key URI, value as text), and a
    // restore of such a state.
    std::vector<std::pair<std::string, std::string>> saveState()
    {
        std::vector<std::pair<std::string, std::string>> stored;
        struct Context { HostedInstance* self; std::vector<std::pair<std::string, std::string>>* out; } context { this, &stored };
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            return stored;
        state->save (lilv_instance_get_handle (instance),
                     [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
                     {
                         auto* c = static_cast<Context*> (handle);
                         c->out->emplace_back (c->self->urids.unmap (key), std::string (static_cast<const char*> (value), size));
                         return LV2_STATE_SUCCESS;
                     },
                     &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featurePointers.data());
        return stored;
    }

    bool restoreState (const std::vector<std::pair<std::string, std::string>>& stored)
    {
        struct Context { HostedInstance* self; const std::vector<std::pair<std::string, std::string>>* in; } context { this, &stored };
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            return false;
        return state->restore (lilv_instance_get_handle (instance),
                               [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                               {
                                   auto* c = static_cast<Context*> (handle);
                                   for (const auto& [uri, value] : *c->in)
                                       if (c->self->urids.map (uri.c_str()) == key)
                                       {
                                           *size = value.size();
                                           *type = c->self->urids.map (LV2_ATOM__String);
                                           *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                           return value.data();
                                       }
                                   return nullptr;
                               },
                               &context, 0, featurePointers.data())
               == LV2_STATE_SUCCESS;
    }
    size_t numInputs() const { return audioIn.size(); }
    size_t numOutputs() const { return audioOut.size(); }

    // Runs `length` samples of `in` (every input channel gets it) and appends
    // output channel 0 to `out`; returns false if any output sample on any
    // channel is not finite.
    bool run (const float* in, int length, std::vector<float>& out)
    {
        for (auto& channel : audioIn)
            std::copy (in, in + length, channel.data());
        for (auto& channel : audioOut)
            std::fill (channel.begin(), channel.end(), std::nanf (""));

        writeInputEvents();

        // The plug-in writes its parameter changes into the output sequence:
        // tell it the capacity again before every run.
        for (auto& sequence : atomOut)
        {
            auto* header = reinterpret_cast<LV2_Atom_Sequence*> (sequence.data());
            header->atom.type = urids.map (LV2_ATOM__Chunk);
            header->atom.size = (uint32_t) (sequence.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        }

        lilv_instance_run (instance, (uint32_t) length);

        readReports();

        bool finite = true;
        for (auto& channel : audioOut)
            for (int i = 0; i < length; ++i)
                finite = finite && std::isfinite (channel[(size_t) i]);
        out.insert (out.end(), audioOut[0].begin(), audioOut[0].begin() + length);
        return finite;
    }

private:
    // Writes the queued patch:Set messages into every atom input (there is
    // one, the plug-in's control input), or leaves them empty.
    void writeInputEvents()
    {
        for (auto& buffer : atomIn)
        {
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.data()), buffer.size() * sizeof (uint64_t));
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            for (const auto& uri : pendingGets)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Get));
                if (! uri.empty())
                {
                    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                    lv2_atom_forge_urid (&forge, urids.map (uri.c_str()));
                }
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            for (const auto& [uri, value] : pendingSets)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map (uri.c_str()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            for (const auto& p : pendingPositions)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, p.speed);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beat));
                lv2_atom_forge_double (&forge, p.beat);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__barBeat));
                lv2_atom_forge_float (&forge, p.barBeat);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, p.beatsPerMinute);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatUnit));
                lv2_atom_forge_int (&forge, p.beatUnit);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerBar));
                lv2_atom_forge_float (&forge, p.beatsPerBar);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
        pendingPositions.clear();
        pendingSets.clear();
        pendingGets.clear();
    }

    // Collects the patch:Set messages of the plug-in's output sequences.
    void readReports()
    {
        lastReported.clear();
        for (auto& buffer : atomOut)
        {
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (buffer.data());
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != urids.map (LV2_PATCH__Set))
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property,
                                     urids.map (LV2_PATCH__value), &value, 0);
                if (property != nullptr && value != nullptr && property->type == urids.map (LV2_ATOM__URID)
                    && value->type == urids.map (LV2_ATOM__Float))
                    lastReported.emplace_back (urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body),
                                               reinterpret_cast<const LV2_Atom_Float*> (value)->body);
            }
        }
    }

    void connectPorts (size_t largestRun)
    {
        LilvWorld* lilvWorld = world.world;
        auto node = [lilvWorld] (const char* uri) { return std::unique_ptr<LilvNode, void (*) (LilvNode*)> (lilv_new_uri (lilvWorld, uri), lilv_node_free); };
        const auto audioPort = node (LV2_CORE__AudioPort), controlPort = node (LV2_CORE__ControlPort),
                   inputPort = node (LV2_CORE__InputPort), atomPort = node (LV2_ATOM__AtomPort);

        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        controls.resize (count);
        audioIn.reserve (count);
        audioOut.reserve (count);
        atomIn.reserve (count);
        atomOut.reserve (count);

        for (uint32_t index = 0; index < count; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort.get());
            void* data = nullptr;
            if (lilv_port_is_a (plugin, port, audioPort.get()))
            {
                auto& buffers = isInput ? audioIn : audioOut;
                buffers.emplace_back (largestRun);
                data = buffers.back().data();
            }
            else if (lilv_port_is_a (plugin, port, controlPort.get()))
            {
                controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                data = &controls[index];
            }
            else if (lilv_port_is_a (plugin, port, atomPort.get()))
            {
                // 64 KiB, 8-byte aligned as atoms must be.
                auto& buffers = isInput ? atomIn : atomOut;
                buffers.emplace_back (8192, 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffers.back().data());
                sequence->atom.type = urids.map (LV2_ATOM__Sequence);
                sequence->atom.size = sizeof (LV2_Atom_Sequence_Body); // empty
                data = sequence;
            }
            lilv_instance_connect_port (instance, index, data);
        }
    }

    World& world;
    const LilvPlugin* plugin;
    UridMap urids;
    LV2_Atom_Forge forge {};
    std::vector<std::pair<std::string, float>> pendingSets, lastReported;
    std::vector<std::string> pendingGets;
    std::vector<Position> pendingPositions;
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featurePointers;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atomIn, atomOut;
};

// A bass line: a few held notes with overtones, loud enough to drive the amplifier.
std::vector<float> bassLine (size_t length)
{
    std::vector<float> x (length);
    const double notes[] = { 41.2, 55.0, 73.4, 61.7 };
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        const double f = notes[(i / 12000) % 4];
        x[i] = (float) (0.4 * std::sin (2.0 * M_PI * f * t) + 0.15 * std::sin (2.0 * M_PI * 2.0 * f * t)
                        + 0.05 * std::sin (2.0 * M_PI * 5.0 * f * t));
    }
    return x;
}

// Run lengths as an unbounded host might send them: mostly ordinary, with
// single samples and runs far longer than any block the host announced.
std::vector<int> runLengths (int count, int largestRun, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> ordinary (1, std::min (largestRun, 1024));
    std::uniform_int_distribution<int> anyLength (1, largestRun);
    std::vector<int> lengths;
    for (int i = 0; i < count; ++i)
    {
        const int pick = (int) (random() % 8);
        lengths.push_back (pick == 0 ? 1 : pick == 1 ? largestRun : pick < 6 ? ordinary (random) : anyLength (random));
    }
    return lengths;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size()));
}

// Runs the bass line through a fresh instance in runs of the given lengths.
std::vector<float> render (const HostOffer& offer, const std::vector<int>& lengths, const std::vector<float>& input)
{
    const int largest = *std::max_element (lengths.begin(), lengths.end());
    HostedInstance host (offer, largest);
    EXPECT_TRUE (host.isValid());
    if (! host.isValid())
        return {};
    EXPECT_EQ (host.numInputs(), 2u);
    EXPECT_EQ (host.numOutputs(), 2u);

    std::vector<float> out;
    out.reserve (input.size());
    size_t position = 0;
    for (int n : lengths)
    {
        EXPECT_TRUE (host.run (input.data() + position, n, out)) << "non-finite output in the run at " << position;
        position += (size_t) n;
    }
    return out;
}

struct RunCase
{
    const char* name;
    HostOffer offer;
    int largestRun;
};

const RunCase runCases[] = {
    { "BoundedWithMaximum512", { true, true, 512 }, 512 },
    { "UnboundedWithMaximum256RunsTo5000", { false, true, 256 }, 5000 },
    { "UnboundedOptionsWithoutMaximumRunsTo20000", { false, true, 0 }, 20000 },
    { "NoOptionsNoBoundRunsTo20000", { false, false, 0 }, 20000 },
    { "BoundedFlagWithoutOptionsRunsTo12000", { true, false, 0 }, 12000 },
};

// Test names in ctest show the case, not its bytes.
void PrintTo (const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lv2Runs : public ::testing::TestWithParam<RunCase>
{
};
} // namespace

TEST (Lv2Bundle, DescribesBoundedBlockLengthAndOptionsAsOptional)
{
    auto& w = sharedWorld();
    ASSERT_NE (w.plugin, nullptr) << "plug-in not found in " GRAVELMOOR_LV2_BUNDLE;

    LilvNodes* required = lilv_plugin_get_required_features (w.plugin);
    LilvNodes* optional = lilv_plugin_get_optional_features (w.plugin);
    auto contains = [&] (const LilvNodes* nodes, const char* uri)
    {
        LilvNode* node = lilv_new_uri (w.world, uri);
        const bool found = lilv_nodes_contains (nodes, node);
        lilv_node_free (node);
        return found;
    };
    EXPECT_FALSE (contains (required, LV2_BUF_SIZE__boundedBlockLength));
    EXPECT_FALSE (contains (required, LV2_OPTIONS__options));
    EXPECT_TRUE (contains (required, LV2_URID__map));
    EXPECT_TRUE (contains (optional, LV2_BUF_SIZE__boundedBlockLength));
    EXPECT_TRUE (contains (optional, LV2_OPTIONS__options));
    lilv_nodes_free (required);
    lilv_nodes_free (optional);
}

TEST (Lv2Bundle, PresetsHaveLabelsAndTheMaintainerNoEmptyMailbox)
{
    auto& w = sharedWorld();
    ASSERT_NE (w.plugin, nullptr);

    LilvNode* presetClass = lilv_new_uri (w.world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (w.world, rdfsLabel);
    LilvNodes* presets = lilv_plugin_get_related (w.plugin, presetClass);
    EXPECT_GE (lilv_nodes_size (presets), 1u);
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (w.world, preset);
        LilvNode* text = lilv_world_get (w.world, preset, label, nullptr);
        ASSERT_NE (text, nullptr) << lilv_node_as_uri (preset);
        EXPECT_STRNE (lilv_node_as_string (text), "") << lilv_node_as_uri (preset);
        lilv_node_free (text);
    }
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);

    // No address, or a real mailto: one; never the empty IRI <>, which
    // resolves to the description file itself.
    if (LilvNode* email = lilv_plugin_get_author_email (w.plugin))
    {
        const std::string address = lilv_node_as_uri (email);
        EXPECT_EQ (address.rfind ("mailto:", 0), 0u) << address;
        EXPECT_GT (address.size(), std::strlen ("mailto:")) << address;
        lilv_node_free (email);
    }
}

// Every host offer gives the same processed sound as a host that bounds its
// blocks to 256 samples: nothing skipped, repeated or left dry, whatever
// the run lengths.
TEST_P (Lv2Runs, InstantiatesAndProcessesEveryRunLength)
{
    ASSERT_NE (sharedWorld().plugin, nullptr);
    const RunCase& c = GetParam();
    const auto lengths = runLengths (300, c.largestRun, 1229u + (unsigned) c.largestRun);
    size_t total = 0;
    for (int n : lengths)
        total += (size_t) n;
    const auto input = bassLine (total);

    std::vector<int> fixed (total / 256, 256);
    if (total % 256 != 0)
        fixed.push_back ((int) (total % 256));
    const auto reference = render ({ true, true, 256 }, fixed, input);
    ASSERT_EQ (reference.size(), total);

    const auto output = render (c.offer, lengths, input);
    ASSERT_EQ (output.size(), total);

    // Processed, not passed through dry.
    std::vector<float> difference (total);
    for (size_t i = 0; i < total; ++i)
        difference[i] = output[i] - input[i];
    EXPECT_GT (rms (output), 1e-3);
    EXPECT_GT (rms (difference), 0.1 * rms (input));

    size_t firstMismatch = total;
    double largestError = 0.0;
    for (size_t i = 0; i < total; ++i)
    {
        const double error = std::abs ((double) output[i] - (double) reference[i]);
        if (error > 1e-6 && firstMismatch == total)
            firstMismatch = i;
        largestError = std::max (largestError, error);
    }
    EXPECT_EQ (firstMismatch, total) << "differs from the 256-sample reference from sample " << firstMismatch
                                     << " on (largest difference " << largestError << ")";
}

INSTANTIATE_TEST_SUITE_P (HostOffers, Lv2Runs, ::testing::ValuesIn (runCases),
                          [] (const ::testing::TestParamInfo<RunCase>& info) { return std::string (info.param.name); });

namespace
{
using processprobe::threadCount;

// Whether the plug-in's library is mapped into this process.
bool pluginLibraryMapped()
{
    return ! processprobe::mappedFiles ("libGravelmoor.so").empty();
}
} // namespace

// A host loads, plays and unloads the plug-in many times in one process (a
// session reloaded, a plug-in scan, a project closed): each time the library
// goes, nothing of it may keep running, or the process crashes when a thread
// of it wakes into unmapped code.
TEST (Lv2Lifetime, FiftyLoadRunUnloadCyclesLeaveNoThreadBehind)
{
    ASSERT_FALSE (pluginLibraryMapped()) << "run this test in a process of its own (ctest does)";
    const int threadsBefore = threadCount();
    const auto input = bassLine (4800);

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        {
            World world;
            ASSERT_NE (world.plugin, nullptr);
            HostedInstance host ({ true, true, 512 }, 512, world);
            ASSERT_TRUE (host.isValid());
            std::vector<float> out;

            // Recording makes the loop-memory thread prepare and free a take.
            host.setParameter ("record", 1.0f);
            for (int run = 0; run < 8; ++run)
                ASSERT_TRUE (host.run (input.data() + 512 * (run % 8), 512, out));
            host.setParameter ("record", 0.0f);
            for (int run = 0; run < 4; ++run)
                ASSERT_TRUE (host.run (input.data(), 512, out));
            EXPECT_GT (threadCount(), threadsBefore) << "no thread of the plug-in while it runs: nothing tested";
        }
        ASSERT_FALSE (pluginLibraryMapped()) << "the library stayed loaded";
        ASSERT_EQ (threadCount(), threadsBefore) << "a thread outlived the plug-in's library";
    }
}

namespace
{
// A parameter's property from the bundle's description (lv2:default,
// lv2:minimum, lv2:maximum), by the parameter's URI.
float describedValue (World& world, const std::string& parameterUri, const char* property)
{
    LilvNode* subject = lilv_new_uri (world.world, parameterUri.c_str());
    LilvNode* predicate = lilv_new_uri (world.world, property);
    LilvNode* value = lilv_world_get (world.world, subject, predicate, nullptr);
    const float result = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
    lilv_node_free (value);
    lilv_node_free (predicate);
    lilv_node_free (subject);
    return result;
}

std::map<std::string, float> asMap (const std::vector<std::pair<std::string, float>>& reports)
{
    return { reports.begin(), reports.end() };
}
} // namespace

// Hosts show the values they are told: all of them at once after instantiation,
// all of them again after a restore, and any of them when asked (patch:Get).
TEST (Lv2Parameters, EveryValueIsReportedAtOnceAfterARestoreAndWhenAsked)
{
    auto& world = sharedWorld();
    ASSERT_NE (world.plugin, nullptr);
    const auto input = bassLine (512);
    std::vector<float> out;

    HostedInstance first ({ true, true, 512 }, 512);
    ASSERT_TRUE (first.isValid());
    ASSERT_TRUE (first.run (input.data(), 512, out));
    const auto defaults = asMap (first.reported());
    EXPECT_EQ (first.reported().size(), 83u) << "each parameter once";
    ASSERT_EQ (defaults.size(), 83u);
    for (const auto& [uri, value] : defaults)
        EXPECT_EQ (value, describedValue (world, uri, LV2_CORE__default)) << uri;

    // Nothing changed but the level meters: nothing else to report.
    ASSERT_TRUE (first.run (input.data(), 512, out));
    for (const auto& [uri, value] : first.reported())
        EXPECT_TRUE (uri.find (":level") != std::string::npos) << uri << " reported again";

    // Random values from a host, read back by a patch:Get of everything.
    std::mt19937 random (81);
    for (const auto& [uri, value] : defaults)
    {
        const float low = describedValue (world, uri, LV2_CORE__minimum);
        const float high = describedValue (world, uri, LV2_CORE__maximum);
        first.setParameter (uri.substr (uri.rfind (':') + 1), low + (high - low) * std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
    }
    ASSERT_TRUE (first.run (input.data(), 512, out));
    first.getParameter();
    ASSERT_TRUE (first.run (input.data(), 512, out));
    const auto set = asMap (first.reported());
    ASSERT_EQ (set.size(), 83u);
    const auto saved = first.saveState();
    ASSERT_FALSE (saved.empty());

    // Another instance restores that state: it reports every restored value.
    HostedInstance second ({ true, true, 512 }, 512);
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.run (input.data(), 512, out));
    ASSERT_TRUE (second.restoreState (saved));
    ASSERT_TRUE (second.run (input.data(), 512, out));
    EXPECT_EQ (asMap (second.reported()), set);

    // One value asked for, one answered.
    second.getParameter ("cab");
    ASSERT_TRUE (second.run (input.data(), 512, out));
    ASSERT_EQ (second.reported().size(), 1u);
    EXPECT_EQ (second.reported()[0].first, std::string (pluginUri) + ":cab");
    EXPECT_EQ (second.reported()[0].second, set.at (std::string (pluginUri) + ":cab"));
}

// LV2 hosts send the transport's position when it changes, not with every
// run: between two positions the plug-in's play head moves on by itself.
// With "Follow host" on, a host that sends one position at the start plays
// the drums exactly as one that sends it with every run, and a position in
// eighth notes means what the same position in quarter notes does.
TEST (Lv2Transport, ThePositionMovesOnBetweenTheHostsUpdates)
{
    const int block = 512, blocks = 400;   // over four seconds: two bars at 120 BPM
    std::vector<float> silence ((size_t) block, 0.0f);
    auto render = [&] (bool everyRun, bool inEighths) {
        HostedInstance hosted ({ true, true, block }, block);
        EXPECT_TRUE (hosted.isValid());
        hosted.setParameter ("playerSync", 1.0f);
        hosted.setParameter ("playerVolume", 1.0f);
        hosted.setParameter ("playerStyle", 6.0f);
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            // The song starts at bar 2 (quarter note 4) and runs at 120 BPM.
            const double quarters = 4.0 + (double) b * block / sampleRate * 2.0;
            if (b == 0 || everyRun)
            {
                const double scale = inEighths ? 2.0 : 1.0;
                const double barStart = std::floor (quarters / 4.0) * 4.0;
                hosted.sendPosition ({ 1.0f, quarters * scale, (float) ((quarters - barStart) * scale), (float) (120.0 * scale),
                                       inEighths ? 8 : 4, (float) (4.0 * scale) });
            }
            EXPECT_TRUE (hosted.run (silence.data(), block, out));
        }
        return out;
    };
    const auto dense = render (true, false);
    const auto sparse = render (false, false);
    const auto eighths = render (false, true);
    ASSERT_EQ (dense.size(), sparse.size());
    float loudest = 0.0f;
    for (float x : dense)
        loudest = std::max (loudest, std::abs (x));
    EXPECT_GT (loudest, 0.01f) << "the drums play";
    long differing = 0, differingEighths = 0;
    for (size_t i = 0; i < dense.size(); ++i)
    {
        differing += std::abs (dense[i] - sparse[i]) > 1.0e-6f ? 1 : 0;
        differingEighths += std::abs (dense[i] - eighths[i]) > 1.0e-6f ? 1 : 0;
    }
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (differingEighths, 0);
}
