/*
 * Implements the profile-editor wrapper by sending each method to one dispatch identifier, either
 * on the hosted control or on a list object the control returns. The four list getters read an
 * IDispatch property and wrap it in a CWMVProfileList, whose methods then call through that object
 * rather than the control. The C++ parameter types (short, long, bool, string) fix the argument
 * types sent with each call.
 */
#include "wrappers/CWMVProfileEditor.h"

using namespace automation;
namespace id = profilecreator::dispid;

short CWMVProfileList::GetCount() const {
    return List().Read<std::int16_t>(id::ListCount);
}
short CWMVProfileList::IndexOfName(const std::string& name) const {
    // The result is read as a Variant, not as a 16-bit integer, and converted with -1 passed to
    // As, so a name lookup that gives no usable integer comes back as -1.
    return List().Read<Variant>(id::ListIndexOfName, name).As<std::int16_t>(-1);
}
std::string CWMVProfileList::NameAt(short index) const {
    return List().Read<std::string>(id::ListNameAt, index);
}

// The list keeps whatever pointer the property returns, so callers can check IsValid before
// calling GetCount or NameAt on it.
CWMVProfileList CWMVProfileEditor::GetVideoCodecs() const {
    return CWMVProfileList(Control().Get<ComPtr<IDispatch>>(id::VideoCodecs));
}
CWMVProfileList CWMVProfileEditor::GetAudioCodecs() const {
    return CWMVProfileList(Control().Get<ComPtr<IDispatch>>(id::AudioCodecs));
}
CWMVProfileList CWMVProfileEditor::GetAudioFormats() const {
    return CWMVProfileList(Control().Get<ComPtr<IDispatch>>(id::AudioFormats));
}
CWMVProfileList CWMVProfileEditor::GetLanguages() const {
    return CWMVProfileList(Control().Get<ComPtr<IDispatch>>(id::Languages));
}
bool CWMVProfileEditor::CodecAllowsVbr(short videoCodec) {
    return Control().Call<bool>(id::CodecAllowsVbr, videoCodec);
}
void CWMVProfileEditor::AddVideoStream(short codec, long bitrate, short quality, short width,
                                       short height, short frameRate, short keyFrameInterval,
                                       long bufferMs, short mode, short vbrQuality, long maxBitrate,
                                       long maxBufferMs, bool smpte, short language) {
    // Arguments are passed in this exact order, so it must match the control's parameter order for
    // AddVideoStream; swapping two shorts would still compile.
    Control().Call(id::AddVideoStream, codec, bitrate, quality, width, height, frameRate,
                   keyFrameInterval, bufferMs, mode, vbrQuality, maxBitrate, maxBufferMs, smpte,
                   language);
}
void CWMVProfileEditor::AddAudioStream(short codec, short format, short bufferMs, bool smpte,
                                       short language) {
    // bufferMs is a short here but a long in AddVideoStream, so audio buffer times above 32767 do
    // not fit.
    Control().Call(id::AddAudioStream, codec, format, bufferMs, smpte, language);
}
bool CWMVProfileEditor::SaveProfile(const std::string& name, const std::string& description,
                                    const std::string& path) {
    return Control().Call<bool>(id::SaveProfile, name, description, path);
}
