/*
 * Gives a window's client object a name, and optionally a role, chosen by the caller, while the
 * system's standard object answers everything else. On WM_GETOBJECT for the client object,
 * AnswerGetObject creates the standard object and wraps it in a TNamedAccessible. That wrapper
 * owns a BSTR copy of the name and one reference to the standard object, and it is handed to the
 * asking client through LresultFromObject. The wrapper counts its own references and deletes
 * itself when the last one goes. NotifyNameChange tells clients that the name is stale, so they
 * ask for the object again.
 */
#include "ui/win32/Win32Accessible.h"

#include "ui/win32/Win32Convert.h"

#include <oleacc.h>

#include <new>

namespace {

// The system's standard object of a window, with its own name and role. Everything else,
// the children, the state, the place, the default action, comes from the standard object.
class TNamedAccessible final : public IAccessible {
public:
    // Takes ownership of name, which the destructor frees, and adds its own reference to standard;
    // the caller still holds and must release its reference.
    TNamedAccessible(IAccessible* standard, BSTR name, long role) : FStandard(standard), FName(name), FRole(role)
    {
        FStandard->AddRef();
    }
    TNamedAccessible(const TNamedAccessible&) = delete;
    TNamedAccessible& operator=(const TNamedAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        // All three interfaces give the same pointer, because IAccessible derives from IDispatch,
        // which derives from IUnknown.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Interlocked updates keep the count right when references are taken or dropped from more than
    // one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&FReferences)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&FReferences);
        // After delete this, only the local left is used.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: not offered, as with the standard objects' own clients in practice.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible: the name and the role of the object itself are ours.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // Only CHILDID_SELF is answered from FName; names of children still come from the standard
        // object.
        if (!IsSelf(child)) return FStandard->get_accName(child, name);
        if (!name) return E_POINTER;
        *name = SysAllocStringLen(FName, SysStringLen(FName));
        // A null copy counts as out of memory only when there was a name to copy.
        return *name || !FName ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        // A role of 0 means the standard object's own role is kept.
        if (!IsSelf(child) || FRole == 0) return FStandard->get_accRole(child, role);
        if (!role) return E_POINTER;
        VariantInit(role);
        // MSAA reports a system role as a VT_I4 holding the ROLE_SYSTEM value.
        role->vt = VT_I4;
        role->lVal = FRole;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return FStandard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return FStandard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return FStandard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return FStandard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return FStandard->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return FStandard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return FStandard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return FStandard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return FStandard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return FStandard->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return FStandard->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return FStandard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return FStandard->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return FStandard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return FStandard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override
    {
        return FStandard->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return FStandard->accDoDefaultAction(child); }
    // The name is fixed by the program, so clients cannot rename the object.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return FStandard->put_accValue(child, value);
    }

private:
    // The destructor is private, so Release is the only way the object is destroyed.
    ~TNamedAccessible()
    {
        SysFreeString(FName);
        FStandard->Release();
    }

    // Only a VT_I4 equal to CHILDID_SELF means the object itself; a child given in any other
    // variant type goes to the standard object.
    static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

    // The count starts at 1 for the creator's reference, which AnswerGetObject gives up after
    // handing the object out.
    LONG FReferences = 1;
    IAccessible* FStandard;
    BSTR FName;
    long FRole;
};

}  // namespace

bool AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const UnicodeString& name, long role, LRESULT& result)
{
    // The object's identifier arrives as a 32-bit value, sign-extended or not.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return false;
    IAccessible* standard = nullptr;
    // __uuidof, not the import library's IID_IAccessible, which mingw-w64 gets wrong.
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
        !standard)
        return false;
    // The name is copied with its explicit length rather than up to a terminator.
    BSTR text = SysAllocStringLen(WideOf(name), static_cast<UINT>(name.Length()));
    auto* named = new (std::nothrow) TNamedAccessible(standard, text, role);
    // The wrapper has already taken its own reference, so this one goes. If new failed, this also
    // frees the standard object.
    standard->Release();
    if (!named) {
        // A wrapper that was never made never took the name, so the name is freed here.
        SysFreeString(text);
        return false;
    }
    // LresultFromObject keeps its own reference for the client. Dropping the creator's reference
    // next leaves the client as the only owner.
    result = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(named));
    named->Release();
    // A failed LresultFromObject returns a negative HRESULT, so the sign of result tells success.
    return SUCCEEDED(static_cast<HRESULT>(result));
}

void NotifyNameChange(HWND window)
{
    // A null window is ignored, so this is harmless before a window exists or after it is gone.
    if (window) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}
