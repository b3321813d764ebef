// The VST3 binary interface as hosts see it: COM-style interfaces (tables of operations behind a
// pointer), their interface identifiers and the plain structures passed through them.
//
// Interfaces are declared as C-style tables so that their layout is explicit and pinned below;
// an interface pointer points at an object whose first member is the table pointer. Every table
// begins with the three IUnknown operations, then the operations of each base interface in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// Every operation in the tables below is declared with this calling convention, so hosts and
// plug-in agree on how arguments and the stack are handled on Windows; on other platforms the
// compiler's default convention already matches.
#define FW_VST3_API __stdcall
#else
#define FW_VST3_API
#endif

namespace fw::vst3 {

// Hosts on Windows expect COM's result codes and GUID byte order; elsewhere the standard uses its
// own small result numbers and identifiers stored in reading order.
#if defined(_WIN32)
inline constexpr bool com_compatible = true;
#else
// This switch chooses both the result-code set below and the default byte order Uid::from_words
// uses, so one source builds the identifiers and codes each platform's hosts expect.
inline constexpr bool com_compatible = false;
#endif

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char*;
using TUID = char[16];

using ParamID = uint32_t;
using ParamValue = double;
using UnitID = int32_t;
using ProgramListID = int32_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using SpeakerArrangement = uint64_t;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64_t;
using TQuarterNotes = double;
using CtrlNumber = int16_t;
using NoteExpressionTypeID = uint32_t;
using NoteExpressionValue = double;

#if defined(_WIN32)
// Windows values are COM result codes: the failure codes have the top bit set, so as int32_t they
// are negative, while kResultOk and kResultFalse are zero and one.
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
inline constexpr tresult kResultOk = 0;
// A true answer and plain success are the same code, so an operation asked a yes-or-no question
// returns kResultOk for yes and kResultFalse for no.
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
// Here only kNoInterface is negative and kInvalidArgument through kOutOfMemory are small positive
// numbers, so results must be compared with these named constants; a test of the sign would treat
// most failures as success on this platform.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// An interface or class identifier written as four 32-bit words, laid out as the platform's hosts
// store it. The text form of an identifier is the same everywhere; only the memory order differs.
struct Uid {
    // The sixteen bytes exactly as a host stores and compares them; the array can be passed
    // wherever the ABI takes a TUID or an FIDString naming an identifier.
    char bytes[16];

    // constexpr, so every identifier below is laid out at compile time. The four words are the
    // identifier as written in text; com_order only decides how the first two are placed in
    // memory.
    static constexpr Uid from_words(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4,
                                    bool com_order = com_compatible) {
        Uid uid{};
        // Writes one word most significant byte first: put(8, 0x01020304) leaves bytes 8 to 11 as
        // 01 02 03 04.
        auto put = [&](int at, uint32_t word) {
            for (int i = 0; i < 4; ++i)
                uid.bytes[at + i] = static_cast<char>((word >> (24 - 8 * i)) & 0xFF);
        };
        // COM order stores the first word whole in little-endian and the second as two 16-bit
        // halves, each little-endian. With l1 = 0x11223344 and l2 = 0xAABBCCDD, bytes 0 to 7
        // become 44 33 22 11 BB AA DD CC.
        if (com_order) {
            // GUID: Data1 (32 bits), Data2 and Data3 (16 bits each) little-endian.
            for (int i = 0; i < 4; ++i)
                uid.bytes[i] = static_cast<char>((l1 >> (8 * i)) & 0xFF);
            // The upper half of l2 goes first, low byte before high byte; the lower half follows
            // at bytes 6 and 7 in the same order.
            uid.bytes[4] = static_cast<char>((l2 >> 16) & 0xFF);
            uid.bytes[5] = static_cast<char>((l2 >> 24) & 0xFF);
            uid.bytes[6] = static_cast<char>(l2 & 0xFF);
            uid.bytes[7] = static_cast<char>((l2 >> 8) & 0xFF);
        } else {
            // Outside COM order the first two words are stored most significant byte first too, so
            // the whole identifier sits in memory in the order its text reads.
            put(0, l1);
            put(4, l2);
        }
        // The last eight bytes are in reading order on every platform; only the first eight differ
        // between the two layouts.
        put(8, l3);
        put(12, l4);
        return uid;
    }

    // Sixteen bytes (a text of sixteen characters, say) read as the four words of an identifier.
    static constexpr Uid from_text(const char* text, bool com_order = com_compatible) {
        // Builds one word from four characters, first character in the top byte: "ABCD" gives
        // 0x41424344. The text must have sixteen readable bytes; a terminator is neither needed
        // nor read.
        auto word = [&](int at) {
            uint32_t w = 0;
            for (int i = 0; i < 4; ++i)
                w = (w << 8) | static_cast<uint8_t>(text[at + i]);
            return w;
        };
        // In reading order the result holds the text's bytes unchanged; in COM order its first
        // eight bytes are swapped as from_words describes.
        return from_words(word(0), word(4), word(8), word(12), com_order);
    }

    // Compares against a raw identifier a host passed, such as the iid argument of
    // query_interface. A null pointer gives false instead of reaching memcmp.
    bool matches(const char* other) const {
        return other != nullptr && std::memcmp(bytes, other, sizeof bytes) == 0;
    }
    // Byte-wise, so two identifiers built with different com_order values compare unequal even
    // when their words are the same.
    friend bool operator==(const Uid& a, const Uid& b) {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    }
};

namespace iid {
// Each identifier is written as the four words of its text form and laid out by from_words for the
// platform, so one list serves both byte orders; queries are answered by comparing a host's
// sixteen bytes with these.
inline constexpr Uid FUnknown = Uid::from_words(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid IPluginBase = Uid::from_words(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid IPluginFactory =
    Uid::from_words(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid IPluginFactory2 =
    Uid::from_words(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid IPluginFactory3 =
    Uid::from_words(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid IComponent = Uid::from_words(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid IAudioProcessor =
    Uid::from_words(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid IEditController =
    Uid::from_words(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid IMidiMapping = Uid::from_words(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid INoteExpressionController =
    Uid::from_words(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
inline constexpr Uid IProcessContextRequirements =
    Uid::from_words(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid IUnitInfo = Uid::from_words(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr Uid IConnectionPoint =
    Uid::from_words(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid IComponentHandler =
    Uid::from_words(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid IHostApplication =
    Uid::from_words(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid IBStream = Uid::from_words(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid IParameterChanges =
    Uid::from_words(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid IParamValueQueue =
    Uid::from_words(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid IEventList = Uid::from_words(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Uid IPlugView = Uid::from_words(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid IPlugFrame = Uid::from_words(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr Uid IRunLoop = Uid::from_words(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr Uid IEventHandler =
    Uid::from_words(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid ITimerHandler =
    Uid::from_words(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
} // namespace iid

// ---- Enumerations ---------------------------------------------------------------------------

enum FactoryFlags : int32_t {
    // Bits for PFactoryInfo::flags; a factory ORs together the ones it declares.
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
};
// The cardinality for PClassInfo and its variants: int32_t's largest value, for a class that may
// be instantiated any number of times.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
// Bits for class_flags in PClassInfo2 and PClassInfoW.
inline constexpr uint32_t kDistributable = 1 << 0;
inline constexpr uint32_t kSimpleModeSupported = 1 << 1;

// Bus queries take a media type and a direction together; an index counts buses within that pair
// only.
enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };
enum BusFlags : uint32_t { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
enum IoModes : int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };

// A speaker arrangement is a bit set with one bit per speaker, so kStereo is 3 and an arrangement
// matches stereo only when exactly those two bits are set.
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
// 1 << 19 is 524288; mono is described by the centre speaker alone, not by the left bit.
inline constexpr SpeakerArrangement kMono = 1 << 19; // the centre speaker

// getTailSamples: the sound may go on for ever after the input stops.
inline constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;

// Bits for ParameterInfo::flags; a parameter's flags are the OR of those that apply.
enum ParameterFlags : int32_t {
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};

// Unit identifiers for ParameterInfo::unit_id and UnitInfo: the root unit has id 0 and, having no
// parent, reports kNoParentUnitId; a unit without programs reports kNoProgramListId.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

// Bits of ProcessContext::state naming which of its fields the host filled; a field whose bit is
// clear holds no usable value, so tempo counts only while kTempoValid is set.
enum ProcessContextStates : uint32_t {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
};

// Bits returned by get_process_context_requirements to tell the host which ProcessContext fields
// the plug-in reads.
enum ProcessContextRequirementFlags : uint32_t {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
};

// Event::type holds one of these and selects the union member to read: kNoteOnEvent means note_on,
// kNoteOffEvent note_off, and so on.
enum EventTypes : uint16_t {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMIDICCOutEvent = 65535,
};
enum EventFlags : uint16_t { kIsLive = 1 << 0 };

// Bits passed together to IComponentHandler::restart_component to say what the host must reload or
// ask again.
enum RestartFlags : int32_t {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
};

// The mode argument of IBStream::seek: the position is taken from the stream's start, its current
// position or its end.
enum SeekModes : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// ---- Structures -----------------------------------------------------------------------------

struct PFactoryInfo {
    // Fixed-size character fields, so the structure is exactly the 452 bytes pinned below and a
    // host can copy it by value.
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PClassInfo {
    // The class identifier in the platform's Uid byte order, as create_instance later receives it
    // in its cid argument.
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

// PClassInfo's fields followed by the extended ones; PClassInfo2 starts with the same 116 bytes,
// so class_flags lands at offset 116.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t class_flags;
    char sub_categories[128];
    char vendor[64];
    char version[64];
    char sdk_version[64];
};

// The same fields as PClassInfo2, but name, vendor, version and sdk_version are UTF-16: each
// char16 field is twice as wide, so class_flags moves from 116 to 52 + 128 = 180.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t class_flags;
    char sub_categories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdk_version[64];
};

// name is 128 UTF-16 units, 256 bytes, so bus_type sits at 12 + 256 = 268.
struct BusInfo {
    MediaType media_type;
    BusDirection direction;
    int32_t channel_count;
    String128 name;
    BusType bus_type;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType media_type;
    int32_t bus_index;
    int32_t channel;
};

struct ProcessSetup {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t max_samples_per_block;
    SampleRate sample_rate;
};

// silence_flags carries one bit per channel. Which union member is valid depends on the symbolic
// sample size agreed in setup: channel_buffers32 for kSample32, channel_buffers64 for kSample64.
// Four bytes of padding after num_channels put silence_flags at 8.
struct AudioBusBuffers {
    int32_t num_channels;
    uint64_t silence_flags;
    union {
        Sample32** channel_buffers32;
        Sample64** channel_buffers64;
    };
};

struct Chord {
    uint8_t key_note;
    uint8_t root_note;
    int16_t chord_mask;
};

struct FrameRate {
    uint32_t frames_per_second;
    uint32_t flags;
};

// Only the fields whose ProcessContextStates bit is set in state are meaningful. Padding after the
// 32-bit state aligns sample_rate to offset 8.
struct ProcessContext {
    uint32_t state;
    double sample_rate;
    TSamples project_time_samples;
    int64_t system_time;
    TSamples continous_time_samples;
    TQuarterNotes project_time_music;
    TQuarterNotes bar_position_music;
    TQuarterNotes cycle_start_music;
    TQuarterNotes cycle_end_music;
    double tempo;
    int32_t time_sig_numerator;
    int32_t time_sig_denominator;
    Chord chord;
    int32_t smpte_offset_subframes;
    FrameRate frame_rate;
    int32_t samples_to_next_clock;
};

// note_id lets a later note-off or expression event name this note; length and tuning follow pitch
// and velocity.
struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;
    float velocity;
    int32_t length;
    int32_t note_id;
};

// The field order differs from NoteOnEvent (velocity at 4, tuning last at 12), so a note-off must
// be read through note_off, never through note_on.
struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t note_id;
    float tuning;
};

// bytes points at size bytes owned by the sender; it is read through a pointer, not carried inside
// the event.
struct DataEvent {
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t note_id;
};

struct NoteExpressionValueEvent {
    NoteExpressionTypeID type_id;
    int32_t note_id;
    NoteExpressionValue value;
};

struct NoteExpressionTextEvent {
    NoteExpressionTypeID type_id;
    int32_t note_id;
    uint32_t text_len;
    const TChar* text;
};

struct ChordEvent {
    int16_t root;
    int16_t bass_note;
    int16_t mask;
    uint16_t text_len;
    const TChar* text;
};

struct ScaleEvent {
    int16_t root;
    int16_t mask;
    uint16_t text_len;
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8_t control_number;
    int8_t channel;
    int8_t value;
    int8_t value2;
};

// sample_offset is the event's frame within the current block. The union starts at 24 because the
// fields before it take 20 bytes and pointer-bearing members need 8-byte alignment; its largest
// member is 24 bytes, giving 48 in all.
struct Event {
    int32_t bus_index;
    int32_t sample_offset;
    TQuarterNotes ppq_position;
    uint16_t flags;
    uint16_t type;
    union {
        NoteOnEvent note_on;
        NoteOffEvent note_off;
        DataEvent data;
        PolyPressureEvent poly_pressure;
        NoteExpressionValueEvent note_expression_value;
        NoteExpressionTextEvent note_expression_text;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midi_cc_out;
    };
};

// Three UTF-16 strings of 256 bytes each follow the 4-byte id, ending at 772; step_count takes 772
// to 776, where the double default fits 8-aligned, then unit_id at 784 and flags at 788.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 short_title;
    String128 units;
    int32_t step_count;
    ParamValue default_normalized_value;
    UnitID unit_id;
    int32_t flags;
};

// name runs from 8 to 264, where program_list_id follows, giving 268 bytes.
struct UnitInfo {
    UnitID id;
    UnitID parent_unit_id;
    String128 name;
    ProgramListID program_list_id;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t program_count;
};

struct NoteExpressionValueDescription {
    NoteExpressionValue default_value;
    NoteExpressionValue minimum;
    NoteExpressionValue maximum;
    int32_t step_count;
};

// After id and three 256-byte strings, unit_id ends at 776, which is 8-aligned, so value_desc
// starts there without padding.
struct NoteExpressionTypeInfo {
    NoteExpressionTypeID type_id;
    String128 title;
    String128 short_title;
    String128 units;
    UnitID unit_id;
    NoteExpressionValueDescription value_desc;
    ParamID associated_parameter_id;
    int32_t flags;
};

// ---- Interfaces -----------------------------------------------------------------------------
// Each operation takes the interface pointer it was called through as its first argument.

struct IParameterChanges;
struct IParamValueQueue;
struct IEventList;
struct IBStream;
struct IComponentHandler;
struct IConnectionPoint;

// The first three slots of every operation table. Each takes the interface pointer it was called
// through as self, which is how one object's shared implementation finds its own state.
struct FUnknownVtbl {
    tresult(FW_VST3_API* query_interface)(void* self, const TUID iid, void** obj);
    uint32_t(FW_VST3_API* add_ref)(void* self);
    uint32_t(FW_VST3_API* release)(void* self);
};
// Any interface pointer can be viewed as this: an object whose first member points at a table
// beginning with the three FUnknown operations.
struct FUnknown {
    const FUnknownVtbl* vtbl;
};

// Derived tables nest their base table as the first member, so base operations keep their slots
// and new ones follow: initialize is slot 3 and terminate slot 4.
struct IPluginBaseVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* initialize)(void* self, FUnknown* context);
    tresult(FW_VST3_API* terminate)(void* self);
};

// create_instance receives cid and iid as pointers to sixteen raw bytes, which Uid::matches
// compares; on success it writes the new interface pointer to obj.
struct IPluginFactoryVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* get_factory_info)(void* self, PFactoryInfo* info);
    int32_t(FW_VST3_API* count_classes)(void* self);
    tresult(FW_VST3_API* get_class_info)(void* self, int32_t index, PClassInfo* info);
    tresult(FW_VST3_API* create_instance)(void* self, FIDString cid, FIDString iid, void** obj);
};
// Nesting the earlier table first means a pointer to the newer interface also works wherever the
// older one is expected.
struct IPluginFactory2Vtbl {
    IPluginFactoryVtbl factory;
    tresult(FW_VST3_API* get_class_info2)(void* self, int32_t index, PClassInfo2* info);
};
struct IPluginFactory3Vtbl {
    IPluginFactory2Vtbl factory2;
    tresult(FW_VST3_API* get_class_info_unicode)(void* self, int32_t index, PClassInfoW* info);
    tresult(FW_VST3_API* set_host_context)(void* self, FUnknown* context);
};
// Separate pointer types for each table, so a call through vtbl sees the operations of exactly
// that interface version.
struct IPluginFactory {
    const IPluginFactoryVtbl* vtbl;
};
struct IPluginFactory2 {
    const IPluginFactory2Vtbl* vtbl;
};
struct IPluginFactory3 {
    const IPluginFactory3Vtbl* vtbl;
};

// IComponent extends IPluginBase, so its own operations start at slot 5, after the three FUnknown
// and two IPluginBase slots.
struct IComponentVtbl {
    IPluginBaseVtbl base;
    tresult(FW_VST3_API* get_controller_class_id)(void* self, TUID class_id);
    tresult(FW_VST3_API* set_io_mode)(void* self, IoMode mode);
    int32_t(FW_VST3_API* get_bus_count)(void* self, MediaType type, BusDirection dir);
    tresult(FW_VST3_API* get_bus_info)(void* self, MediaType type, BusDirection dir, int32_t index,
                                       BusInfo& bus);
    tresult(FW_VST3_API* get_routing_info)(void* self, RoutingInfo& in_info, RoutingInfo& out_info);
    tresult(FW_VST3_API* activate_bus)(void* self, MediaType type, BusDirection dir, int32_t index,
                                       TBool state);
    tresult(FW_VST3_API* set_active)(void* self, TBool state);
    tresult(FW_VST3_API* set_state)(void* self, IBStream* state);
    tresult(FW_VST3_API* get_state)(void* self, IBStream* state);
};
struct IComponent {
    const IComponentVtbl* vtbl;
};

// The five 32-bit counts end at 20; padding aligns the first pointer to 24. The parameter-change,
// event and context pointers may each be null when the host has nothing to pass.
struct ProcessData {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t num_samples;
    int32_t num_inputs;
    int32_t num_outputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* input_parameter_changes;
    IParameterChanges* output_parameter_changes;
    IEventList* input_events;
    IEventList* output_events;
    ProcessContext* process_context;
};

// IAudioProcessor extends FUnknown directly, not IPluginBase, so its slots start at 3 and process
// lands at slot 9.
struct IAudioProcessorVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* set_bus_arrangements)(void* self, SpeakerArrangement* inputs,
                                               int32_t num_ins, SpeakerArrangement* outputs,
                                               int32_t num_outs);
    tresult(FW_VST3_API* get_bus_arrangement)(void* self, BusDirection dir, int32_t index,
                                              SpeakerArrangement& arr);
    tresult(FW_VST3_API* can_process_sample_size)(void* self, int32_t symbolic_sample_size);
    uint32_t(FW_VST3_API* get_latency_samples)(void* self);
    tresult(FW_VST3_API* setup_processing)(void* self, ProcessSetup& setup);
    tresult(FW_VST3_API* set_processing)(void* self, TBool state);
    tresult(FW_VST3_API* process)(void* self, ProcessData& data);
    uint32_t(FW_VST3_API* get_tail_samples)(void* self);
};
struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

// Extends IPluginBase, so set_component_state is slot 5 and create_view slot 17.
struct IEditControllerVtbl {
    IPluginBaseVtbl base;
    tresult(FW_VST3_API* set_component_state)(void* self, IBStream* state);
    tresult(FW_VST3_API* set_state)(void* self, IBStream* state);
    tresult(FW_VST3_API* get_state)(void* self, IBStream* state);
    int32_t(FW_VST3_API* get_parameter_count)(void* self);
    tresult(FW_VST3_API* get_parameter_info)(void* self, int32_t param_index, ParameterInfo& info);
    tresult(FW_VST3_API* get_param_string_by_value)(void* self, ParamID id, ParamValue normalized,
                                                    String128 string);
    tresult(FW_VST3_API* get_param_value_by_string)(void* self, ParamID id, TChar* string,
                                                    ParamValue& normalized);
    ParamValue(FW_VST3_API* normalized_param_to_plain)(void* self, ParamID id,
                                                       ParamValue normalized);
    ParamValue(FW_VST3_API* plain_param_to_normalized)(void* self, ParamID id, ParamValue plain);
    ParamValue(FW_VST3_API* get_param_normalized)(void* self, ParamID id);
    // Hosts may call this with a value the editor reported through perform_edit earlier, the
    // EchoPath::Controller route that EditEchoes matches separately from the processor's queue.
    tresult(FW_VST3_API* set_param_normalized)(void* self, ParamID id, ParamValue value);
    tresult(FW_VST3_API* set_component_handler)(void* self, IComponentHandler* handler);
    FUnknown*(FW_VST3_API* create_view)(void* self, FIDString name);
};
struct IEditController {
    const IEditControllerVtbl* vtbl;
};

struct IMidiMappingVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* get_midi_controller_assignment)(void* self, int32_t bus_index,
                                                         int16_t channel, CtrlNumber controller,
                                                         ParamID& id);
};
struct IMidiMapping {
    const IMidiMappingVtbl* vtbl;
};

// Queried on the controller; each operation is asked per note bus and channel.
struct INoteExpressionControllerVtbl {
    FUnknownVtbl unknown;
    int32_t(FW_VST3_API* get_note_expression_count)(void* self, int32_t bus_index, int16_t channel);
    tresult(FW_VST3_API* get_note_expression_info)(void* self, int32_t bus_index, int16_t channel,
                                                   int32_t index, NoteExpressionTypeInfo& info);
    tresult(FW_VST3_API* get_note_expression_string_by_value)(void* self, int32_t bus_index,
                                                              int16_t channel,
                                                              NoteExpressionTypeID id,
                                                              NoteExpressionValue normalized,
                                                              String128 string);
    tresult(FW_VST3_API* get_note_expression_value_by_string)(void* self, int32_t bus_index,
                                                              int16_t channel,
                                                              NoteExpressionTypeID id,
                                                              const TChar* string,
                                                              NoteExpressionValue& normalized);
};
struct INoteExpressionController {
    const INoteExpressionControllerVtbl* vtbl;
};

// Its one operation returns ProcessContextRequirementFlags bits.
struct IProcessContextRequirementsVtbl {
    FUnknownVtbl unknown;
    uint32_t(FW_VST3_API* get_process_context_requirements)(void* self);
};
struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

struct IUnitInfoVtbl {
    FUnknownVtbl unknown;
    int32_t(FW_VST3_API* get_unit_count)(void* self);
    tresult(FW_VST3_API* get_unit_info)(void* self, int32_t unit_index, UnitInfo& info);
    int32_t(FW_VST3_API* get_program_list_count)(void* self);
    tresult(FW_VST3_API* get_program_list_info)(void* self, int32_t list_index,
                                                ProgramListInfo& info);
    tresult(FW_VST3_API* get_program_name)(void* self, ProgramListID list_id, int32_t program_index,
                                           String128 name);
    tresult(FW_VST3_API* get_program_info)(void* self, ProgramListID list_id, int32_t program_index,
                                           const char* attribute_id, String128 attribute_value);
    tresult(FW_VST3_API* has_program_pitch_names)(void* self, ProgramListID list_id,
                                                  int32_t program_index);
    tresult(FW_VST3_API* get_program_pitch_name)(void* self, ProgramListID list_id,
                                                 int32_t program_index, int16_t midi_pitch,
                                                 String128 name);
    UnitID(FW_VST3_API* get_selected_unit)(void* self);
    tresult(FW_VST3_API* select_unit)(void* self, UnitID unit_id);
    tresult(FW_VST3_API* get_unit_by_bus)(void* self, MediaType type, BusDirection dir,
                                          int32_t bus_index, int32_t channel, UnitID& unit_id);
    tresult(FW_VST3_API* set_unit_program_data)(void* self, int32_t list_or_unit_id,
                                                int32_t program_index, IBStream* data);
};
struct IUnitInfo {
    const IUnitInfoVtbl* vtbl;
};

// Links the processor and controller objects; notify carries a message as an FUnknown pointer.
struct IConnectionPointVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* connect)(void* self, IConnectionPoint* other);
    tresult(FW_VST3_API* disconnect)(void* self, IConnectionPoint* other);
    tresult(FW_VST3_API* notify)(void* self, FUnknown* message);
};
struct IConnectionPoint {
    const IConnectionPointVtbl* vtbl;
};

// Host-side interfaces the plug-in calls.

struct IComponentHandlerVtbl {
    // The host side of an edit: begin_edit opens it, perform_edit reports each new normalised
    // value, end_edit closes it. EditGestures groups a run of sets of one parameter into one such
    // begin and end pair.
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* begin_edit)(void* self, ParamID id);
    tresult(FW_VST3_API* perform_edit)(void* self, ParamID id, ParamValue normalized);
    tresult(FW_VST3_API* end_edit)(void* self, ParamID id);
    tresult(FW_VST3_API* restart_component)(void* self, int32_t flags);
};
struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

struct IHostApplicationVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* get_name)(void* self, String128 name);
    // Asks the host to create an object by class and interface identifier; it is written to obj.
    tresult(FW_VST3_API* create_instance)(void* self, TUID cid, TUID iid, void** obj);
};
struct IHostApplication {
    const IHostApplicationVtbl* vtbl;
};

// read and write report the number of bytes actually moved through num_read and num_written; seek
// takes a SeekModes value and writes the new position to result.
struct IBStreamVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* read)(void* self, void* buffer, int32_t num_bytes, int32_t* num_read);
    tresult(FW_VST3_API* write)(void* self, void* buffer, int32_t num_bytes, int32_t* num_written);
    tresult(FW_VST3_API* seek)(void* self, int64_t pos, int32_t mode, int64_t* result);
    tresult(FW_VST3_API* tell)(void* self, int64_t* pos);
};
struct IBStream {
    const IBStreamVtbl* vtbl;
};

// Each point pairs a frame within the block with a normalised value; get_parameter_id tells which
// parameter the queue belongs to.
struct IParamValueQueueVtbl {
    FUnknownVtbl unknown;
    ParamID(FW_VST3_API* get_parameter_id)(void* self);
    int32_t(FW_VST3_API* get_point_count)(void* self);
    tresult(FW_VST3_API* get_point)(void* self, int32_t index, int32_t& sample_offset,
                                    ParamValue& value);
    tresult(FW_VST3_API* add_point)(void* self, int32_t sample_offset, ParamValue value,
                                    int32_t& index);
};
struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

// get_parameter_data hands back the queue at an index below get_parameter_count;
// add_parameter_data is for output changes and returns the queue's index through its index
// argument.
struct IParameterChangesVtbl {
    FUnknownVtbl unknown;
    int32_t(FW_VST3_API* get_parameter_count)(void* self);
    IParamValueQueue*(FW_VST3_API* get_parameter_data)(void* self, int32_t index);
    IParamValueQueue*(FW_VST3_API* add_parameter_data)(void* self, const ParamID& id,
                                                       int32_t& index);
};
struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

// Events are read by index below get_event_count, copied into the caller's Event.
struct IEventListVtbl {
    FUnknownVtbl unknown;
    int32_t(FW_VST3_API* get_event_count)(void* self);
    tresult(FW_VST3_API* get_event)(void* self, int32_t index, Event& e);
    tresult(FW_VST3_API* add_event)(void* self, Event& e);
};
struct IEventList {
    const IEventListVtbl* vtbl;
};

// ---- Editor views ---------------------------------------------------------------------------

// The view type a host asks createView for, and the window handles it embeds views into.
inline constexpr char kViewTypeEditor[] = "editor";
// The window-handle type names a host passes to is_platform_type_supported and attached, compared
// as C strings.
inline constexpr char kPlatformTypeHWND[] = "HWND";
inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

using FileDescriptor = int;
using TimerInterval = uint64_t;

// Edges in pixels; width is right minus left and height bottom minus top.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct IPlugFrame;

// Twelve operations after the three FUnknown slots, fifteen in all, a total pinned by the size
// check below.
struct IPlugViewVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* is_platform_type_supported)(void* self, FIDString type);
    tresult(FW_VST3_API* attached)(void* self, void* parent, FIDString type);
    tresult(FW_VST3_API* removed)(void* self);
    tresult(FW_VST3_API* on_wheel)(void* self, float distance);
    tresult(FW_VST3_API* on_key_down)(void* self, char16 key, int16_t key_code, int16_t modifiers);
    tresult(FW_VST3_API* on_key_up)(void* self, char16 key, int16_t key_code, int16_t modifiers);
    tresult(FW_VST3_API* get_size)(void* self, ViewRect* size);
    tresult(FW_VST3_API* on_size)(void* self, ViewRect* new_size);
    tresult(FW_VST3_API* on_focus)(void* self, TBool state);
    tresult(FW_VST3_API* set_frame)(void* self, IPlugFrame* frame);
    tresult(FW_VST3_API* can_resize)(void* self);
    tresult(FW_VST3_API* check_size_constraint)(void* self, ViewRect* rect);
};
struct IPlugView {
    const IPlugViewVtbl* vtbl;
};

// Host side: the frame a view lives in, and (on Linux) the host's run loop reached through it.
struct IPlugFrameVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* resize_view)(void* self, IPlugView* view, ViewRect* new_size);
};
struct IPlugFrame {
    const IPlugFrameVtbl* vtbl;
};

// The run loop calls on_fd_is_set with a descriptor registered through register_event_handler.
struct IEventHandlerVtbl {
    FUnknownVtbl unknown;
    void(FW_VST3_API* on_fd_is_set)(void* self, FileDescriptor fd);
};
struct IEventHandler {
    const IEventHandlerVtbl* vtbl;
};

// The run loop calls on_timer at the interval given to register_timer.
struct ITimerHandlerVtbl {
    FUnknownVtbl unknown;
    void(FW_VST3_API* on_timer)(void* self);
};
struct ITimerHandler {
    const ITimerHandlerVtbl* vtbl;
};

// register_timer takes its interval in milliseconds; each registration is undone by passing the
// same handler to the matching unregister operation.
struct IRunLoopVtbl {
    FUnknownVtbl unknown;
    tresult(FW_VST3_API* register_event_handler)(void* self, IEventHandler* handler,
                                                 FileDescriptor fd);
    tresult(FW_VST3_API* unregister_event_handler)(void* self, IEventHandler* handler);
    tresult(FW_VST3_API* register_timer)(void* self, ITimerHandler* handler,
                                         TimerInterval milliseconds);
    tresult(FW_VST3_API* unregister_timer)(void* self, ITimerHandler* handler);
};
struct IRunLoop {
    const IRunLoopVtbl* vtbl;
};

// ---- Pinned layouts -------------------------------------------------------------------------
// Hosts compiled against the standard read these structures by offset; a wrong field here would
// corrupt memory silently, so every offset a host relies on is checked at compile time.

#define FW_VST3_LAYOUT(type, size) static_assert(sizeof(type) == (size), #type " size")
// Checks a field's byte offset; a mismatch stops the build and names the type and field.
#define FW_VST3_AT(type, field, offset)                                                            \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " offset")

// 64 + 256 + 128 bytes of text, then a 4-byte flags field: 452.
FW_VST3_LAYOUT(PFactoryInfo, 452);
FW_VST3_AT(PFactoryInfo, url, 64);
FW_VST3_AT(PFactoryInfo, email, 320);
FW_VST3_AT(PFactoryInfo, flags, 448);

// 16 + 4 + 32 + 64 = 116, with no padding because every field after the identifier is 4-byte
// aligned or a byte array.
FW_VST3_LAYOUT(PClassInfo, 116);
FW_VST3_AT(PClassInfo, cardinality, 16);
FW_VST3_AT(PClassInfo, category, 20);
FW_VST3_AT(PClassInfo, name, 52);

// After PClassInfo's 116 bytes: 4 bytes of class_flags, 128 of sub_categories, then three 64-byte
// strings, ending at 440.
FW_VST3_LAYOUT(PClassInfo2, 440);
FW_VST3_AT(PClassInfo2, class_flags, 116);
FW_VST3_AT(PClassInfo2, sub_categories, 120);
FW_VST3_AT(PClassInfo2, vendor, 248);
FW_VST3_AT(PClassInfo2, version, 312);
FW_VST3_AT(PClassInfo2, sdk_version, 376);

// Each char16 string of 64 units takes 128 bytes, so vendor, version and sdk_version fall 128
// apart, ending at 696.
FW_VST3_LAYOUT(PClassInfoW, 696);
FW_VST3_AT(PClassInfoW, name, 52);
FW_VST3_AT(PClassInfoW, class_flags, 180);
FW_VST3_AT(PClassInfoW, sub_categories, 184);
FW_VST3_AT(PClassInfoW, vendor, 312);
FW_VST3_AT(PClassInfoW, version, 440);
FW_VST3_AT(PClassInfoW, sdk_version, 568);

// 268 + 4 + 4 = 276.
FW_VST3_LAYOUT(BusInfo, 276);
FW_VST3_AT(BusInfo, channel_count, 8);
FW_VST3_AT(BusInfo, name, 12);
FW_VST3_AT(BusInfo, bus_type, 268);
FW_VST3_AT(BusInfo, flags, 272);

FW_VST3_LAYOUT(RoutingInfo, 12);
// Three 32-bit fields end at 12; the double needs 8-byte alignment, so four bytes of padding put
// sample_rate at 16, for 24 in all.
FW_VST3_LAYOUT(ProcessSetup, 24);
FW_VST3_AT(ProcessSetup, max_samples_per_block, 8);
FW_VST3_AT(ProcessSetup, sample_rate, 16);

// The offsets of the pointer union and the sizes that include pointers assume 8-byte pointers, as
// on 64-bit targets; elsewhere these checks stop the build.
FW_VST3_LAYOUT(AudioBusBuffers, 24);
FW_VST3_AT(AudioBusBuffers, silence_flags, 8);
FW_VST3_AT(AudioBusBuffers, channel_buffers32, 16);

FW_VST3_LAYOUT(Chord, 4);
FW_VST3_LAYOUT(FrameRate, 8);
// Fields end at 108 after samples_to_next_clock; the doubles make the structure 8-aligned, so it
// is padded to 112.
FW_VST3_LAYOUT(ProcessContext, 112);
FW_VST3_AT(ProcessContext, sample_rate, 8);
FW_VST3_AT(ProcessContext, project_time_samples, 16);
FW_VST3_AT(ProcessContext, continous_time_samples, 32);
FW_VST3_AT(ProcessContext, project_time_music, 40);
FW_VST3_AT(ProcessContext, bar_position_music, 48);
FW_VST3_AT(ProcessContext, tempo, 72);
FW_VST3_AT(ProcessContext, time_sig_numerator, 80);
FW_VST3_AT(ProcessContext, chord, 88);
FW_VST3_AT(ProcessContext, smpte_offset_subframes, 92);
FW_VST3_AT(ProcessContext, frame_rate, 96);
FW_VST3_AT(ProcessContext, samples_to_next_clock, 104);

// Six 4-byte pieces, the two int16_t fields sharing one: 20 bytes.
FW_VST3_LAYOUT(NoteOnEvent, 20);
FW_VST3_AT(NoteOnEvent, velocity, 8);
FW_VST3_AT(NoteOnEvent, note_id, 16);
FW_VST3_LAYOUT(NoteOffEvent, 16);
FW_VST3_AT(NoteOffEvent, velocity, 4);
FW_VST3_AT(NoteOffEvent, tuning, 12);
FW_VST3_LAYOUT(NoteExpressionTextEvent, 24);
// Four 4-byte or smaller fields take 20 bytes, padding to 24, then the 24-byte union.
FW_VST3_LAYOUT(Event, 48);
FW_VST3_AT(Event, sample_offset, 4);
FW_VST3_AT(Event, ppq_position, 8);
FW_VST3_AT(Event, flags, 16);
FW_VST3_AT(Event, type, 18);
FW_VST3_AT(Event, note_on, 24);

// The worked offsets match the sum given at ParameterInfo: 4 + 3 × 256 + 4 = 776 for the double,
// 792 in all.
FW_VST3_LAYOUT(ParameterInfo, 792);
FW_VST3_AT(ParameterInfo, title, 4);
FW_VST3_AT(ParameterInfo, short_title, 260);
FW_VST3_AT(ParameterInfo, units, 516);
FW_VST3_AT(ParameterInfo, step_count, 772);
FW_VST3_AT(ParameterInfo, default_normalized_value, 776);
FW_VST3_AT(ParameterInfo, unit_id, 784);
FW_VST3_AT(ParameterInfo, flags, 788);

FW_VST3_LAYOUT(UnitInfo, 268);
FW_VST3_AT(UnitInfo, name, 8);
FW_VST3_AT(UnitInfo, program_list_id, 264);
FW_VST3_LAYOUT(ProgramListInfo, 264);
FW_VST3_LAYOUT(NoteExpressionTypeInfo, 816);
FW_VST3_AT(NoteExpressionTypeInfo, value_desc, 776);
FW_VST3_AT(NoteExpressionTypeInfo, associated_parameter_id, 808);

// Five 32-bit fields padded to 24, then six 8-byte pointers, the last at 72, ending at 80.
FW_VST3_LAYOUT(ProcessData, 80);
FW_VST3_AT(ProcessData, num_outputs, 16);
FW_VST3_AT(ProcessData, inputs, 24);
FW_VST3_AT(ProcessData, outputs, 32);
FW_VST3_AT(ProcessData, input_parameter_changes, 40);
FW_VST3_AT(ProcessData, input_events, 56);
FW_VST3_AT(ProcessData, process_context, 72);

FW_VST3_LAYOUT(ViewRect, 16);
FW_VST3_AT(ViewRect, right, 8);

// Operation tables: the slot of each operation, counted from the table's start.
#define FW_VST3_SLOT(type, field, slot)                                                            \
    static_assert(offsetof(type, field) == (slot) * sizeof(void*), #type "::" #field " slot")

// The slot checks count operations from the table's start: IPluginBase's terminate is 3 FUnknown
// slots plus initialize, slot 4.
FW_VST3_SLOT(IPluginBaseVtbl, terminate, 4);
// 3 FUnknown slots, then get_factory_info, count_classes and get_class_info, so create_instance is
// slot 6.
FW_VST3_SLOT(IPluginFactoryVtbl, create_instance, 6);
FW_VST3_SLOT(IPluginFactory2Vtbl, get_class_info2, 7);
// IPluginFactory2's eight slots plus get_class_info_unicode make set_host_context slot 9.
FW_VST3_SLOT(IPluginFactory3Vtbl, set_host_context, 9);
FW_VST3_SLOT(IComponentVtbl, get_controller_class_id, 5);
// IComponent's ten operations run from slot 5 to slot 13.
FW_VST3_SLOT(IComponentVtbl, get_state, 13);
// process follows six IAudioProcessor operations after the three FUnknown slots: slot 9.
FW_VST3_SLOT(IAudioProcessorVtbl, process, 9);
FW_VST3_SLOT(IAudioProcessorVtbl, get_tail_samples, 10);
FW_VST3_SLOT(IEditControllerVtbl, set_component_state, 5);
// Five inherited slots plus twelve operations before create_view: slot 17.
FW_VST3_SLOT(IEditControllerVtbl, create_view, 17);
FW_VST3_SLOT(IMidiMappingVtbl, get_midi_controller_assignment, 3);
FW_VST3_SLOT(INoteExpressionControllerVtbl, get_note_expression_value_by_string, 6);
FW_VST3_SLOT(IProcessContextRequirementsVtbl, get_process_context_requirements, 3);
FW_VST3_SLOT(IUnitInfoVtbl, set_unit_program_data, 14);
FW_VST3_SLOT(IConnectionPointVtbl, notify, 5);
FW_VST3_SLOT(IComponentHandlerVtbl, restart_component, 6);
FW_VST3_SLOT(IHostApplicationVtbl, create_instance, 4);
FW_VST3_SLOT(IBStreamVtbl, tell, 6);
FW_VST3_SLOT(IParamValueQueueVtbl, add_point, 6);
FW_VST3_SLOT(IParameterChangesVtbl, add_parameter_data, 5);
FW_VST3_SLOT(IEventListVtbl, add_event, 5);
FW_VST3_SLOT(IPlugViewVtbl, is_platform_type_supported, 3);
FW_VST3_SLOT(IPlugViewVtbl, on_wheel, 6);
FW_VST3_SLOT(IPlugViewVtbl, get_size, 9);
FW_VST3_SLOT(IPlugViewVtbl, set_frame, 12);
FW_VST3_SLOT(IPlugViewVtbl, check_size_constraint, 14);
// Pinning the total size as well as individual slots catches an operation added or removed at the
// end of the table.
FW_VST3_LAYOUT(IPlugViewVtbl, 15 * sizeof(void*));
FW_VST3_SLOT(IPlugFrameVtbl, resize_view, 3);
FW_VST3_SLOT(IEventHandlerVtbl, on_fd_is_set, 3);
FW_VST3_SLOT(ITimerHandlerVtbl, on_timer, 3);
FW_VST3_SLOT(IRunLoopVtbl, register_event_handler, 3);
FW_VST3_SLOT(IRunLoopVtbl, unregister_timer, 6);

#undef FW_VST3_SLOT
#undef FW_VST3_AT
#undef FW_VST3_LAYOUT

// Calls through an interface pointer without spelling out the table each time.
template <class Interface>
inline const FUnknownVtbl& unknown_of(Interface* object) {
    // Every table begins with FUnknownVtbl at offset zero, nested through however many base
    // tables, so any interface's table pointer can be read as one.
    return *reinterpret_cast<const FUnknownVtbl*>(object->vtbl);
}
template <class Interface>
inline uint32_t add_ref(Interface* object) {
    // Returns the count the object reports; the same pointer is passed back as self.
    return unknown_of(object).add_ref(object);
}
template <class Interface>
inline uint32_t release(Interface* object) {
    return unknown_of(object).release(object);
}
// Hands back the interface only when query_interface returns kResultOk; a null object or any other
// result gives nullptr. Under the COM rules the standard follows, a successful query gives the
// caller a reference to release.
template <class Target, class Interface>
inline Target* query(Interface* object, const Uid& iid) {
    void* out = nullptr;
    // kResultOk is zero on both platforms, so this test works in either build; kResultFalse, which
    // is not a failure in COM terms, still counts as no interface here.
    if (object == nullptr ||
        unknown_of(object).query_interface(object, iid.bytes, &out) != kResultOk)
        return nullptr;
    // out is void*, so the cast trusts the identifier passed to match Target; a mismatched pair
    // compiles but reads the wrong table.
    return static_cast<Target*>(out);
}

} // namespace fw::vst3
