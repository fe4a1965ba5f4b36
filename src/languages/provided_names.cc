/*
 * Answers whether a bare name is among the often-used names that a language's library or runtime
 * already declares. The names sit in one sorted constant array for each language, with JavaScript
 * and TypeScript sharing one. A table indexed by the Language value leads from a language to its
 * list or lists, and the lookup binary-searches them in turn until one holds the name. That search
 * relies on strict byte order, which compile-time assertions check before the table is built. All
 * of the data is constant, so a lookup needs no setup call and no lock.
 */
#include "languages/provided_names.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace brevlo {
namespace {

// Each list is sorted by bytes, each name once (checked as it compiles),
// and holds the names a project of that language is likely to declare as
// well: the ones its code uses often, counted on real projects, among those
// the sources named above each list give.

// Rust: the standard library's modules, types, traits, functions and macros, the
// methods of its types and traits, the variants of its enums and its traits'
// associated types (`Poll::Ready`, `Ordering::Acquire`, `Cow::Borrowed`,
// `type Output`) (the stable items of the std, core and alloc documentation)
// and the prelude's; of these, the ones that real Rust projects use often.
constexpr std::string_view kRustNames[] = {
    "AcqRel", "Acquire", "Add", "Allocator", "Any", "Arc", "AsMut", "AsRef", "AtomicBool", "AtomicPtr", "AtomicU64",
    "AtomicUsize", "BTreeMap", "BTreeSet", "Backtrace", "Barrier", "BinaryHeap", "BitOr", "Borrow", "Borrowed", "Box",
    "Break", "BufRead", "BufReader", "BufWriter", "BuildHasher", "Bytes", "CStr", "CString", "Cell", "Clone",
    "Command", "Condvar", "Context", "Continue", "Copy", "Cow", "Cursor", "Debug", "Default", "Deref", "DerefMut",
    "DirEntry", "Display", "DoubleEndedIterator", "Drain", "Drop", "Duration", "Entry", "Eq", "Err", "Error",
    "ErrorKind", "ExactSizeIterator", "Excluded", "Extend", "File", "FileType", "Fn", "FnMut", "FnOnce", "Formatter",
    "From", "FromIterator", "FromStr", "FusedIterator", "Future", "Greater", "Hash", "HashMap", "HashSet", "Hasher",
    "Included", "Index", "IndexMut", "Instant", "Interrupted", "Into", "IntoIter", "IntoIterator", "InvalidInput",
    "IoSlice", "IoSliceMut", "IpAddr", "Ipv4Addr", "Ipv6Addr", "Iter", "IterMut", "Iterator", "JoinHandle",
    "LinkedList", "ManuallyDrop", "MaybeUninit", "Mutex", "MutexGuard", "NonNull", "NonZeroU32", "None", "Not",
    "OccupiedEntry", "Ok", "Once", "OnceCell", "OpenOptions", "Option", "Ord", "Ordering", "OsStr", "OsString",
    "Output", "Owned", "PartialEq", "PartialOrd", "Path", "PathBuf", "Pending", "PhantomData", "PhantomPinned", "Pin",
    "Poll", "RandomState", "Range", "RangeBounds", "RangeInclusive", "Rc", "Read", "Ready", "Receiver", "RecvError",
    "RecvTimeoutError", "Ref", "RefCell", "RefUnwindSafe", "Relaxed", "Release", "Result", "RwLock", "RwLockReadGuard",
    "RwLockWriteGuard", "SeekFrom", "Send", "SendError", "SendTimeoutError", "Sender", "SeqCst", "Sized", "SocketAddr",
    "SocketAddrV4", "SocketAddrV6", "Some", "String", "Sync", "Target", "TcpListener", "TcpStream", "Thread",
    "ToOwned", "ToString", "TryFrom", "TryInto", "TryLockError", "TryRecvError", "TrySendError", "UdpSocket",
    "Unbounded", "UnexpectedEof", "Unpin", "UnsafeCell", "UnwindSafe", "Vec", "VecDeque", "Waker", "WouldBlock",
    "Wrapping", "Write", "abort", "abs", "absolute", "accept", "add", "addr", "advance", "align", "align_of", "all",
    "alloc", "alternate", "and", "and_then", "any", "append", "arch", "arg", "args", "array", "as_bytes", "as_deref",
    "as_fd", "as_mut", "as_mut_ptr", "as_mut_slice", "as_os_str", "as_ptr", "as_raw_fd", "as_ref", "as_slice",
    "as_str", "ascii", "assert", "assert_eq", "assert_ne", "assume_init", "atan", "atomic", "back", "backtrace",
    "bind", "black_box", "bool", "borrow", "borrow_mut", "boxed", "btree_map", "build_hasher", "by_ref", "byte_offset",
    "bytes", "c_char", "c_int", "c_long", "c_uint", "c_ulong", "c_void", "call_once", "capacity", "cast",
    "catch_unwind", "cell", "cfg", "chain", "channel", "char", "char_indices", "chars", "checked_add", "checked_sub",
    "chunks", "clear", "clone", "clone_from", "cloned", "cmp", "collect", "collections", "compare_exchange",
    "compare_exchange_weak", "components", "concat", "connect", "consume", "contains", "contains_key", "convert",
    "copied", "copy", "copy_from_slice", "copy_nonoverlapping", "core", "cos", "count", "count_ones", "create",
    "cycle", "dbg", "dealloc", "debug_assert", "debug_assert_eq", "debug_list", "debug_struct", "debug_tuple",
    "default", "deref", "deref_mut", "difference", "display", "div", "downcast_ref", "downgrade", "drain", "drop",
    "drop_in_place", "duration", "elapsed", "ends_with", "entries", "entry", "enumerate", "env", "eprint", "eprintln",
    "eq", "eq_ignore_ascii_case", "err", "error", "exists", "exit", "exp", "expect", "extend", "extend_from_slice",
    "extension", "f32", "f64", "fence", "fetch_add", "fetch_or", "fetch_sub", "ffi", "file_name", "file_type", "fill",
    "fill_buf", "filter", "filter_map", "find", "finish", "first", "flags", "flat_map", "flatten", "flush", "fmt",
    "fold", "for_each", "forget", "format", "format_args", "from", "from_bits", "from_bytes", "from_iter",
    "from_millis", "from_raw", "from_raw_fd", "from_raw_parts", "from_raw_parts_mut", "from_secs", "from_str",
    "from_u32", "from_utf8", "from_utf8_lossy", "from_utf8_unchecked", "front", "fs", "fuse", "future", "get",
    "get_mut", "get_or_init", "get_ref", "get_unchecked", "get_unchecked_mut", "hash", "hash_map", "hash_set",
    "hasher", "hint", "i128", "i16", "i32", "i64", "i8", "identity", "include", "include_bytes", "include_str",
    "incoming", "index_mut", "insert", "inspect", "intersection", "into", "into_boxed_slice", "into_bytes",
    "into_inner", "into_iter", "into_mut", "into_owned", "into_raw", "into_raw_fd", "into_vec", "io", "ip", "is_dir",
    "is_empty", "is_err", "is_file", "is_nan", "is_none", "is_null", "is_ok", "is_ready", "is_some", "isize", "iter",
    "iter_mut", "join", "keys", "kill", "last", "last_os_error", "le", "leading_zeros", "leak", "len", "lines", "load",
    "local_addr", "lock", "log", "lt", "map", "map_err", "map_or", "marker", "matches", "max", "max_value", "mem",
    "metadata", "min", "mpsc", "mul", "net", "new", "new_unchecked", "next", "next_back", "not", "notify_one", "now",
    "nth", "null", "null_mut", "num", "octets", "offset", "offset_from", "ok", "ok_or", "ok_or_else", "open", "ops",
    "option", "options", "or", "or_else", "or_insert", "or_insert_with", "os", "panic", "panicking", "parent", "park",
    "park_timeout", "parse", "partial_cmp", "path", "peek", "peer_addr", "pending", "pin", "pipe", "poll", "poll_fn",
    "pop", "port", "position", "pow", "precision", "prelude", "primitive", "print", "println", "process", "product",
    "ptr", "push", "push_back", "push_str", "range", "raw_os_error", "rc", "read", "read_exact", "read_line",
    "read_to_end", "read_to_string", "read_until", "ready", "recv", "recv_from", "recv_timeout", "reduce", "rem",
    "remove", "remove_entry", "rename", "repeat", "replace", "replace_with", "reserve", "resize", "result", "resume",
    "retain", "rev", "reverse", "rfind", "round", "saturating_sub", "scan", "scope", "seek", "send", "send_to", "set",
    "set_len", "set_nonblocking", "shl", "shrink_to_fit", "shutdown", "sin", "size_hint", "size_of", "size_of_val",
    "skip", "sleep", "slice", "sort", "sort_by", "sort_unstable", "source", "spawn", "split", "split_at", "split_off",
    "sqrt", "stack_size", "starts_with", "std", "stderr", "stdin", "stdout", "store", "str", "string", "stringify",
    "strong_count", "sub", "success", "sum", "swap", "swap_remove", "symmetric_difference", "sync", "sync_channel",
    "take", "tan", "task", "then", "thread", "thread_local", "time", "timed_out", "to_be", "to_bits", "to_bytes",
    "to_owned", "to_path_buf", "to_str", "to_string", "to_string_lossy", "to_vec", "todo", "transmute", "trim",
    "truncate", "try_clone", "try_fold", "try_from", "try_into", "try_lock", "try_map", "try_read", "try_recv",
    "try_reserve", "try_send", "try_write", "type_id", "type_name", "u128", "u16", "u32", "u64", "u8", "unimplemented",
    "union", "unlock", "unpark", "unreachable", "unwrap", "unwrap_err", "unwrap_or", "unwrap_or_default",
    "unwrap_or_else", "upgrade", "usize", "values", "var", "vec", "wait", "wake", "wake_by_ref", "waker", "width",
    "windows", "with_capacity", "with_capacity_and_hasher", "wrapping_add", "wrapping_mul", "wrapping_neg",
    "wrapping_sub", "write", "write_all", "write_bytes", "write_str", "write_u32", "write_u64", "write_u8",
    "write_vectored", "writeln", "yield_now", "zeroed", "zip",
};

// JavaScript and TypeScript: the globals that TypeScript's lib.es*.d.ts and
// lib.dom.d.ts declare, the members of the ECMAScript builtins (Array,
// String, Object, Promise, Map, ...), and the members of the DOM's most used
// interfaces (Node, Element, Document, EventTarget, Response, URL, ...);
// kept where scripts use them often. TypeScript's utility types (Partial,
// Record, Omit, ...) are among the globals.
constexpr std::string_view kScriptNames[] = {
    "AbortController", "AbortSignal", "AddEventListenerOptions", "AggregateError", "Animation", "Array",
    "ArrayBuffer", "ArrayBufferLike", "ArrayBufferView", "ArrayIterator", "ArrayLike", "AudioParam", "Awaited",
    "BYTES_PER_ELEMENT", "BaseAudioContext", "BigInt", "BigInt64Array", "BigUint64Array", "Blob", "Boolean",
    "BufferSource", "CLOSED", "CSS", "Cache", "CacheStorage", "CanvasRenderingContext2D", "CloseEvent", "CryptoKey",
    "DOMException", "DOMMatrix", "DOMMatrixReadOnly", "DOMPoint", "DOMRect", "DOMRectReadOnly", "DataView", "Date",
    "Document", "EMPTY", "EPSILON", "Element", "Error", "ErrorEvent", "Event", "EventListenerOptions",
    "EventListenerOrEventListenerObject", "EventSource", "EventTarget", "Exclude", "File", "FileReader",
    "FinalizationRegistry", "Float32Array", "Float64Array", "FontFace", "FormData", "Function", "Generator",
    "GeneratorFunction", "GlobalEventHandlers", "HTMLAnchorElement", "HTMLButtonElement", "HTMLDivElement",
    "HTMLElement", "HTMLElementEventMap", "HTMLFormElement", "HTMLImageElement", "HTMLInputElement", "HTMLLIElement",
    "HTMLMediaElement", "HTMLSelectElement", "HTMLSpanElement", "HTMLTextAreaElement", "HTMLUListElement", "Headers",
    "IDBIndex", "IDBKeyRange", "IDBObjectStore", "IDBRequest", "IDBTransaction", "Image", "Infinity", "Int16Array",
    "Int32Array", "Int8Array", "Intl", "Iterable", "Iterator", "JSON", "KeyboardEvent", "LN2", "Location", "Map",
    "Math", "MediaStream", "MediaStreamTrack", "MessageChannel", "MessageEvent", "MessagePort", "MouseEvent", "NaN",
    "Navigator", "Node", "Notification", "Number", "OPEN", "Object", "Omit", "PI", "Parameters", "Partial",
    "Performance", "PerformanceEntry", "Pick", "PointerEvent", "ProgressEvent", "Promise", "PromiseLike", "Proxy",
    "RTCDataChannel", "RTCPeerConnection", "Range", "RangeError", "ReadableStream", "Readonly", "ReadonlyArray",
    "Record", "ReferenceError", "Reflect", "RegExp", "Request", "RequestInfo", "Required", "Response", "SVGElement",
    "SVGElementEventMap", "SVGSVGElement", "Selection", "ServiceWorker", "ServiceWorkerRegistration", "Set",
    "SharedArrayBuffer", "String", "SubtleCrypto", "Symbol", "SyntaxError", "Text", "TextDecoder", "TextEncoder",
    "TransformStream", "TypeError", "URL", "URLSearchParams", "UTC", "Uint16Array", "Uint32Array", "Uint8Array",
    "Uint8ClampedArray", "ViewTransition", "WeakMap", "WeakRef", "WeakSet", "WebAssembly", "WebGL2RenderingContext",
    "WebGLRenderingContext", "WebSocket", "Window", "Worker", "WritableStream", "XMLHttpRequest", "abort", "aborted",
    "abs", "accept", "acosh", "action", "add", "addEventListener", "after", "alert", "align", "all", "allSettled",
    "alt", "append", "appendChild", "apply", "arguments", "array", "arrayBuffer", "asinh", "assert", "assign",
    "asyncIterator", "at", "atanh", "atob", "attributes", "before", "bind", "blur", "body", "btoa", "buffer",
    "button", "byteLength", "byteOffset", "bytes", "cache", "caches", "call", "callee", "caller", "cancel",
    "cancelAnimationFrame", "capture", "catch", "cause", "cbrt", "ceil", "charAt", "charCodeAt", "charset", "checked",
    "childNodes", "children", "classList", "className", "clear", "clearInterval", "clearMeasures", "clearTimeout",
    "click", "clone", "cloneNode", "close", "closest", "clz32", "codePointAt", "compile", "concat", "configurable",
    "confirm", "console", "construct", "constructor", "contains", "contentType", "cookie", "cookieStore",
    "copyWithin", "cosh", "create", "createElement", "credentials", "crypto", "currentTarget", "debug", "decode",
    "decodeURIComponent", "defaultChecked", "defaultValue", "defer", "defineProperties", "defineProperty", "delete",
    "deleteProperty", "deref", "description", "destination", "detached", "detail", "difference", "digest", "dir",
    "disabled", "dispatchEvent", "dispose", "disposed", "document", "documentElement", "done", "drop", "elements",
    "encode", "encodeURI", "encodeURIComponent", "encoding", "endsWith", "entries", "enumerable", "error", "errors",
    "escape", "eval", "every", "exec", "exp", "expm1", "exports", "extensions", "f16round", "fetch", "files", "fill",
    "filter", "finally", "find", "findIndex", "findLast", "findLastIndex", "firstChild", "flags", "flat", "flatMap",
    "floor", "focus", "forEach", "form", "formAction", "formMethod", "formTarget", "format", "forward", "freeze",
    "from", "fromCharCode", "fromCodePoint", "fromEntries", "fround", "get", "getAll", "getAttribute",
    "getBoundingClientRect", "getComputedStyle", "getDate", "getElementById", "getFullYear", "getHours", "getMinutes",
    "getMonth", "getOwnPropertyDescriptor", "getOwnPropertyDescriptors", "getOwnPropertyNames",
    "getOwnPropertySymbols", "getPrototypeOf", "getReader", "getSelection", "getSetCookie", "getTime", "getUint32",
    "global", "globalThis", "groupBy", "groups", "grow", "has", "hasInstance", "hasOwn", "hasOwnProperty", "hash",
    "head", "headers", "height", "hidden", "history", "host", "hostname", "href", "hypot", "id", "ignoreCase",
    "images", "implementation", "imul", "includes", "index", "indexOf", "inert", "info", "innerHTML", "innerHeight",
    "innerWidth", "insertBefore", "integrity", "intersection", "isArray", "isError", "isFinite", "isFrozen",
    "isInteger", "isNaN", "isPrototypeOf", "isSealed", "isView", "item", "items", "iterator", "join", "key", "keys",
    "labels", "lastIndex", "lastIndexOf", "lastModified", "length", "link", "links", "load", "localeCompare",
    "location", "log", "log10", "log1p", "log2", "map", "match", "matchAll", "matchMedia", "matches", "max",
    "maxLength", "measure", "message", "method", "min", "mode", "module", "move", "multiline", "multiple",
    "namespaceURI", "navigation", "navigator", "next", "nextSibling", "nodeName", "nodeType", "normalize", "notify",
    "now", "observe", "offsetParent", "ok", "onclick", "onclose", "onerror", "onload", "onmessage", "open", "options",
    "origin", "ownKeys", "ownerDocument", "padStart", "parentElement", "parentNode", "parse", "parseFloat",
    "parseInt", "pathname", "pattern", "pause", "performance", "pipeTo", "placeholder", "pop", "popover", "port",
    "postMessage", "pow", "prefix", "preventDefault", "preventExtensions", "previousSibling", "print", "promise",
    "prompt", "propertyIsEnumerable", "protocol", "prototype", "push", "querySelector", "querySelectorAll",
    "queueMicrotask", "race", "random", "raw", "read", "readOnly", "readyState", "reason", "redirect", "reduce",
    "reduceRight", "referrer", "referrerPolicy", "register", "reject", "rel", "reload", "remove", "removeAttribute",
    "removeChild", "removeEventListener", "repeat", "replace", "replaceAll", "replaceWith", "reportError",
    "requestAnimationFrame", "require", "required", "reset", "resizable", "resize", "resolve", "result",
    "returnValue", "reverse", "round", "scripts", "scroll", "scrollTop", "seal", "search", "searchParams", "select",
    "send", "set", "setAttribute", "setDate", "setInterval", "setPrototypeOf", "setTimeout", "share", "shift", "sign",
    "signal", "sinh", "size", "slice", "some", "sort", "source", "species", "splice", "split", "sqrt", "src", "stack",
    "start", "startsWith", "statusText", "sticky", "stop", "stopPropagation", "stream", "stringify",
    "structuredClone", "subarray", "submit", "substr", "substring", "supports", "suppressed", "symbol", "tagName",
    "take", "tan", "tanh", "target", "tee", "test", "text", "textContent", "then", "timeOrigin", "timeStamp", "title",
    "toArray", "toFixed", "toJSON", "toLocaleLowerCase", "toLocaleString", "toLowerCase", "toPrimitive", "toSorted",
    "toString", "toStringTag", "toUTCString", "toUpperCase", "toggle", "trace", "transfer", "translate", "trim",
    "trimEnd", "trimLeft", "trimStart", "trunc", "undefined", "unescape", "unicode", "union", "unregister",
    "unscopables", "unshift", "url", "value", "valueOf", "values", "wait", "warn", "width", "window", "withResolvers",
    "writable", "write",
};

// Python: dir(builtins), the methods of the builtin types (str, bytes, list,
// dict, set, tuple, int, float, object, type, ...), the special names of
// the data model (`__init__`, `__enter__`, `__aiter__`, ...) and module
// attributes (`__all__`, `__file__`), and the names of `typing` that
// annotations use most.
constexpr std::string_view kPythonNames[] = {
    "Any", "ArithmeticError", "AssertionError", "AttributeError", "BaseException", "BaseExceptionGroup",
    "BlockingIOError", "BrokenPipeError", "BufferError", "BytesWarning", "Callable", "ChildProcessError", "ClassVar",
    "ConnectionAbortedError", "ConnectionError", "ConnectionRefusedError", "ConnectionResetError",
    "DeprecationWarning", "Dict", "EOFError", "Ellipsis", "EncodingWarning", "EnvironmentError", "Exception",
    "ExceptionGroup", "False", "FileExistsError", "FileNotFoundError", "FloatingPointError", "FutureWarning",
    "GeneratorExit", "Generic", "IOError", "ImportError", "ImportWarning", "IndentationError", "IndexError",
    "InterruptedError", "IsADirectoryError", "Iterable", "Iterator", "KeyError", "KeyboardInterrupt", "List",
    "Literal", "LookupError", "Mapping", "MemoryError", "ModuleNotFoundError", "NameError", "None",
    "NotADirectoryError", "NotImplemented", "NotImplementedError", "OSError", "Optional", "OverflowError",
    "PendingDeprecationWarning", "PermissionError", "ProcessLookupError", "Protocol", "RecursionError",
    "ReferenceError", "ResourceWarning", "RuntimeError", "RuntimeWarning", "Sequence", "Set", "StopAsyncIteration",
    "StopIteration", "SyntaxError", "SyntaxWarning", "SystemError", "SystemExit", "TYPE_CHECKING", "TabError",
    "TimeoutError", "True", "Tuple", "Type", "TypeError", "TypeVar", "UnboundLocalError", "UnicodeDecodeError",
    "UnicodeEncodeError", "UnicodeError", "UnicodeTranslateError", "UnicodeWarning", "Union", "UserWarning",
    "ValueError", "Warning", "ZeroDivisionError", "__abs__", "__add__", "__aenter__", "__aexit__", "__aiter__",
    "__all__", "__and__", "__anext__", "__annotations__", "__await__", "__bases__", "__bool__", "__buffer__",
    "__builtins__", "__bytes__", "__call__", "__cause__", "__ceil__", "__class__", "__class_getitem__", "__complex__",
    "__contains__", "__context__", "__debug__", "__del__", "__delattr__", "__delete__", "__delitem__", "__dict__",
    "__dir__", "__divmod__", "__doc__", "__enter__", "__eq__", "__exit__", "__file__", "__float__", "__floor__",
    "__floordiv__", "__format__", "__func__", "__ge__", "__get__", "__getattr__", "__getattribute__", "__getitem__",
    "__getnewargs__", "__getstate__", "__gt__", "__hash__", "__iadd__", "__iand__", "__ifloordiv__", "__ilshift__",
    "__imatmul__", "__imod__", "__imul__", "__index__", "__init__", "__init_subclass__", "__instancecheck__",
    "__int__", "__invert__", "__ior__", "__ipow__", "__irshift__", "__isub__", "__iter__", "__itruediv__", "__ixor__",
    "__le__", "__len__", "__length_hint__", "__loader__", "__lshift__", "__lt__", "__main__", "__matmul__",
    "__missing__", "__mod__", "__module__", "__mro__", "__mul__", "__name__", "__ne__", "__neg__", "__new__",
    "__or__", "__package__", "__path__", "__pos__", "__post_init__", "__pow__", "__prepare__", "__qualname__",
    "__radd__", "__rand__", "__rdivmod__", "__reduce__", "__reduce_ex__", "__release_buffer__", "__repr__",
    "__reversed__", "__rfloordiv__", "__rlshift__", "__rmatmul__", "__rmod__", "__rmul__", "__ror__", "__round__",
    "__rpow__", "__rrshift__", "__rshift__", "__rsub__", "__rtruediv__", "__rxor__", "__set__", "__set_name__",
    "__setattr__", "__setitem__", "__setstate__", "__sizeof__", "__slots__", "__spec__", "__str__", "__sub__",
    "__subclasscheck__", "__subclasses__", "__subclasshook__", "__traceback__", "__truediv__", "__trunc__",
    "__wrapped__", "__xor__", "abs", "add", "add_note", "aiter", "all", "anext", "any", "append", "args",
    "as_integer_ratio", "ascii", "bin", "bit_count", "bit_length", "bool", "breakpoint", "bytearray", "bytes",
    "callable", "capitalize", "casefold", "cast", "center", "chr", "classmethod", "clear", "compile", "complex",
    "copy", "count", "decode", "delattr", "deleter", "dict", "difference", "difference_update", "dir", "discard",
    "divmod", "encode", "endswith", "enumerate", "eval", "exec", "expandtabs", "extend", "filter", "final", "find",
    "float", "format", "format_map", "from_bytes", "fromhex", "fromkeys", "frozenset", "get", "getattr", "getter",
    "globals", "hasattr", "hash", "hex", "id", "index", "input", "insert", "int", "intersection",
    "intersection_update", "is_integer", "isalnum", "isalpha", "isascii", "isdecimal", "isdigit", "isdisjoint",
    "isidentifier", "isinstance", "islower", "isnumeric", "isprintable", "isspace", "issubclass", "issubset",
    "issuperset", "istitle", "isupper", "items", "iter", "join", "keys", "len", "list", "ljust", "locals", "lower",
    "lstrip", "maketrans", "map", "max", "memoryview", "min", "mro", "next", "object", "oct", "open", "ord",
    "overload", "partition", "pop", "popitem", "pow", "print", "property", "range", "remove", "removeprefix",
    "removesuffix", "replace", "repr", "reverse", "reversed", "rfind", "rindex", "rjust", "round", "rpartition",
    "rsplit", "rstrip", "set", "setattr", "setdefault", "setter", "slice", "sort", "sorted", "split", "splitlines",
    "startswith", "staticmethod", "str", "strip", "sum", "super", "swapcase", "symmetric_difference",
    "symmetric_difference_update", "title", "to_bytes", "tobytes", "tolist", "translate", "tuple", "type", "union",
    "update", "upper", "values", "vars", "with_traceback", "zfill", "zip",
};

// Go: the predeclared identifiers (the builtin package), and the exported
// functions, types and methods of the standard packages that Go code calls
// most (fmt, errors, strings, strconv, io, os, context, sync, time,
// net/http, encoding/json, sort, testing, ...), interface methods such as
// io.Reader's Read and fmt.Stringer's String among them.
constexpr std::string_view kGoNames[] = {
    "Abs", "Accept", "Add", "AddUint64", "Addr", "After", "As", "Atoi", "Background", "Before", "Buffer", "Builder",
    "Bytes", "Client", "Clone", "Close", "Command", "Compare", "Conn", "Contains", "Context", "Copy", "Count",
    "Create", "CreateTemp", "Deadline", "Decode", "Decoder", "DeepEqual", "Dir", "Do", "Done", "Duration", "Encode",
    "Encoder", "Equal", "Err", "Error", "Errorf", "Exit", "Fatal", "Fatalf", "Fields", "File", "FileInfo", "FileMode",
    "Flush", "Format", "Fprint", "Fprintf", "Fprintln", "Getenv", "Glob", "Handler", "HandlerFunc", "HasPrefix",
    "HasSuffix", "Header", "Helper", "Index", "Is", "IsNotExist", "Itoa", "Join", "Len", "Less", "Listen", "Listener",
    "LoadUint64", "Lock", "Logf", "Lookup", "Marshal", "MarshalJSON", "MarshalText", "MatchString", "Minute",
    "MustCompile", "Mutex", "New", "NewDecoder", "NewEncoder", "NewReader", "NewRequest", "NewScanner", "NewTimer",
    "Next", "Now", "Once", "Open", "Parse", "ParseFloat", "ParseInt", "ParseUint", "Pool", "Print", "Printf",
    "Println", "Query", "RLock", "RUnlock", "RWMutex", "RawMessage", "Read", "ReadAll", "ReadByte", "ReadCloser",
    "ReadDir", "ReadFile", "ReadFrom", "ReadRune", "ReadString", "ReadWriter", "Reader", "Regexp", "Remove", "Rename",
    "Request", "Reset", "ResetTimer", "Response", "ResponseWriter", "RoundTripper", "Run", "Scan", "Scanner",
    "Second", "Seconds", "ServeHTTP", "Server", "Set", "Shutdown", "Since", "Size", "Skip", "Sleep", "Sort", "Split",
    "SplitN", "Sprint", "Sprintf", "Sprintln", "Stat", "Stop", "String", "Sub", "Swap", "TODO", "Text", "Ticker",
    "Time", "Timer", "Title", "ToLower", "ToUpper", "Transport", "Trim", "TrimPrefix", "TrimSpace", "TrimSuffix",
    "URL", "UTC", "Unix", "UnixNano", "Unlock", "Unmarshal", "UnmarshalJSON", "UnmarshalText", "Unwrap", "Value",
    "Wait", "WaitGroup", "WithCancel", "WithDeadline", "WithTimeout", "WithValue", "Write", "WriteByte",
    "WriteCloser", "WriteFile", "WriteHeader", "WriteString", "WriteTo", "Writer", "any", "append", "bool", "byte",
    "cap", "clear", "close", "comparable", "complex", "complex128", "complex64", "copy", "delete", "error", "false",
    "float32", "float64", "imag", "int", "int16", "int32", "int64", "int8", "iota", "len", "make", "max", "min",
    "new", "nil", "panic", "print", "println", "real", "recover", "rune", "string", "true", "uint", "uint16",
    "uint32", "uint64", "uint8", "uintptr",
};

// Java: the public types of java.lang, java.util (with its function,
// stream, concurrent and regex packages), java.io, java.nio.file and
// java.time that code names most, and the public methods of the most used
// of them (`javap -public` of Object, String, List, Map, Stream, Optional,
// Collectors, ...).
constexpr std::string_view kJavaNames[] = {
    "AbstractMap", "ArrayIndexOutOfBoundsException", "ArrayList", "Arrays", "AutoCloseable", "BiConsumer",
    "BiFunction", "BigDecimal", "BigInteger", "BinaryOperator", "BitSet", "BlockingQueue", "Boolean", "Byte",
    "Calendar", "Callable", "CharSequence", "Character", "Class", "ClassCastException", "ClassLoader",
    "ClassNotFoundException", "Cloneable", "Closeable", "Collection", "Collections", "Collector", "Collectors",
    "Comparable", "Comparator", "CompletableFuture", "CompletionStage", "ConcurrentHashMap", "ConcurrentMap",
    "ConcurrentModificationException", "Condition", "Constructor", "Consumer", "Date", "Deprecated", "Deque",
    "Double", "DoubleStream", "Duration", "Enum", "EnumSet", "Enumeration", "Exception", "ExecutionException",
    "Executor", "ExecutorService", "Executors", "Field", "File", "Files", "Float", "Function", "FunctionalInterface",
    "Future", "HashMap", "HashSet", "Hashtable", "IOException", "IllegalArgumentException", "IllegalStateException",
    "IndexOutOfBoundsException", "InputStream", "Instant", "IntStream", "Integer", "InterruptedException", "Iterable",
    "Iterator", "LinkedHashMap", "LinkedHashSet", "LinkedList", "List", "ListIterator", "Locale", "Lock", "Long",
    "LongStream", "Map", "Matcher", "Math", "Method", "NoSuchElementException", "NullPointerException", "Number",
    "Object", "Objects", "Optional", "OutputStream", "Override", "Path", "Paths", "Pattern", "Predicate",
    "PrintStream", "Properties", "Queue", "Random", "Reader", "Record", "ReentrantLock", "Runnable",
    "RuntimeException", "SafeVarargs", "Serializable", "Set", "Short", "SortedMap", "SortedSet", "Stream", "String",
    "StringBuilder", "Supplier", "SuppressWarnings", "System", "Thread", "ThreadLocal", "Throwable", "TimeUnit",
    "TreeMap", "TreeSet", "UUID", "UnsupportedOperationException", "Void", "Writer", "accept", "add", "addAll",
    "addFirst", "addLast", "and", "append", "appendReplacement", "apply", "arraycopy", "asList", "available",
    "average", "awaitTermination", "between", "binarySearch", "boxed", "builder", "call", "cancel", "capacity",
    "cast", "charAt", "charCount", "chars", "charset", "checkedCollection", "clear", "clone", "close", "codePointAt",
    "collect", "compare", "compareTo", "compareUnsigned", "comparing", "compile", "complete", "compute",
    "computeIfAbsent", "computeIfPresent", "concat", "contains", "containsAll", "containsKey", "containsValue",
    "copy", "copyOf", "copyOfRange", "count", "counting", "currentThread", "currentTimeMillis", "decode",
    "defaultExecutor", "delete", "digit", "distinct", "dropWhile", "element", "empty", "end", "ensureCapacity",
    "entry", "entrySet", "enumeration", "equals", "exceptionally", "exists", "exit", "exp", "fill", "filter",
    "filtering", "finalize", "find", "findFirst", "flags", "flatMap", "floor", "flush", "forEach", "forEachOrdered",
    "forEachRemaining", "forName", "format", "formatted", "from", "gc", "generate", "get", "getBytes", "getCause",
    "getClass", "getClassLoader", "getComponentType", "getFirst", "getKey", "getMessage", "getModule", "getName",
    "getOrDefault", "getProperty", "getState", "getType", "getValue", "group", "groupCount", "groupingBy",
    "groupingByConcurrent", "handle", "hasNext", "hash", "hashCode", "hitEnd", "identity", "indexOf", "insert",
    "interrupt", "interrupted", "invokeAll", "isCancelled", "isDone", "isEmpty", "isPresent", "isUpperCase",
    "iterate", "iterator", "join", "keySet", "lastIndexOf", "length", "limit", "lines", "list", "listIterator",
    "load", "lock", "lockInterruptibly", "log", "longBitsToDouble", "map", "mapMulti", "mapToObj", "mapping", "mark",
    "matcher", "matches", "max", "merge", "min", "minus", "mismatch", "move", "name", "nanoTime", "negate",
    "newCondition", "newIncompleteFuture", "newInstance", "next", "normalize", "not", "notify", "now", "of", "offer",
    "offerFirst", "offerLast", "onSpinWait", "or", "orElse", "ordinal", "parallel", "parallelSort", "parallelStream",
    "parse", "parseInt", "pattern", "peek", "peekFirst", "plus", "poll", "pollFirst", "pollLast", "pop", "print",
    "println", "push", "put", "putAll", "putIfAbsent", "query", "random", "range", "read", "reduce", "reducing",
    "region", "register", "remove", "removeAll", "removeFirst", "removeFirstOccurrence", "removeIf", "replace",
    "replaceAll", "requireNonNull", "reset", "results", "retainAll", "reverse", "reverseOrder", "reversed",
    "rotateLeft", "rotateRight", "run", "sequential", "set", "setValue", "shutdown", "shutdownNow", "singleton",
    "size", "skip", "sort", "sorted", "split", "spliterator", "start", "state", "stop", "stream", "subList", "submit",
    "substring", "sum", "swap", "synchronizedMap", "synchronizedSet", "takeWhile", "test", "thenComparing", "toArray",
    "toCompletableFuture", "toConcurrentMap", "toHexString", "toList", "toLowerCase", "toMap", "toNanos", "toString",
    "toUpperCase", "tryLock", "unlock", "until", "valueOf", "values", "wait", "with", "write", "yield",
};

// C: the functions, macros and types of the C standard library's headers
// and the common POSIX ones (stdio.h, stdlib.h, string.h, unistd.h, fcntl.h,
// pthread.h, sys/stat.h, ...) as glibc declares them; kept where C and C++
// code calls them often. C++ files (and headers) see them too.
constexpr std::string_view kCNames[] = {
    "EOF", "FILE", "NULL", "abort", "abs", "assert", "atof", "atoi", "atol", "bsearch", "calloc", "ceil", "chdir",
    "chmod", "chown", "clock", "clock_gettime", "close", "closedir", "cos", "creat", "dev_t", "difftime", "dirfd",
    "dup", "dup2", "errno", "execlp", "execve", "execvp", "exit", "exp", "fabs", "fchdir", "fclose", "fcntl",
    "fdopen", "fdopendir", "feof", "ferror", "fflush", "ffsll", "fgetc", "fgets", "fileno", "floor", "fmax", "fmin",
    "fmod", "fopen", "fprintf", "fputc", "fputs", "fread", "free", "fscanf", "fseek", "fseeko", "fstat", "fstatat",
    "ftell", "ftello", "fwrite", "getc", "getchar", "getcwd", "getenv", "getgroups", "gethostname", "getline",
    "getpagesize", "getpid", "gets", "getsockopt", "gettimeofday", "gid_t", "gmtime", "ino_t", "int32_t", "int64_t",
    "intmax_t", "intptr_t", "isalnum", "isalpha", "isdigit", "isfinite", "islower", "isnan", "isprint", "ispunct",
    "isspace", "isupper", "isxdigit", "localeconv", "localtime", "log", "lseek", "lstat", "malloc", "mbrtowc",
    "mbsinit", "mbtowc", "memchr", "memcmp", "memcpy", "memmove", "mempcpy", "memset", "mkdir", "mktime", "mmap",
    "mode_t", "munmap", "nanosleep", "off_t", "offsetof", "open", "openat", "opendir", "perror", "pid_t", "popen",
    "pow", "printf", "pthread_mutex_lock", "pthread_mutex_unlock", "pthread_self", "ptrdiff_t", "putc", "putchar",
    "puts", "qsort", "raise", "read", "readlink", "readlinkat", "realloc", "remove", "rename", "rewind", "rmdir",
    "scanf", "setenv", "setlocale", "sigaction", "sigaddset", "signal", "signbit", "sigprocmask", "sin", "size_t",
    "sleep", "snprintf", "socklen_t", "sprintf", "sqrt", "sscanf", "ssize_t", "stat", "strcat", "strchr", "strcmp",
    "strcpy", "strcspn", "strdup", "strerror", "strerror_r", "strftime", "strlen", "strncat", "strncmp", "strncpy",
    "strpbrk", "strrchr", "strspn", "strstr", "strtod", "strtok", "strtol", "strtoll", "strtoul", "strtoull",
    "symlink", "tan", "time", "tmpfile", "tolower", "toupper", "tzset", "uid_t", "uint16_t", "uint32_t", "uint64_t",
    "uint8_t", "uintmax_t", "uintptr_t", "umask", "unlink", "utimensat", "va_arg", "va_end", "va_list", "va_start",
    "vasprintf", "vfprintf", "vprintf", "vsnprintf", "wcrtomb", "write",
};

// C++: the names of namespace std that code uses most: its containers and
// their members (vector's push_back, map's find, string's c_str, ...), smart
// pointers, utilities, algorithms, streams, threads and chrono (libstdc++'s
// headers).
constexpr std::string_view kCppNames[] = {
    "accumulate", "advance", "all_of", "any", "any_of", "append", "array", "assign", "async", "at", "atomic", "back",
    "back_inserter", "begin", "binary_search", "c_str", "capacity", "cbegin", "cend", "cerr", "chrono", "cin",
    "clamp", "clear", "close", "compare", "condition_variable", "contains", "copy", "copy_if", "count", "cout",
    "data", "decay_t", "deque", "distance", "duration", "dynamic_pointer_cast", "emplace", "emplace_back",
    "emplace_front", "empty", "enable_if", "end", "endl", "ends_with", "eof", "equal_range", "equal_to", "erase",
    "exception", "exchange", "exists", "expired", "fail", "filesystem", "fill", "find", "find_if", "find_if_not",
    "first", "flush", "for_each", "forward", "front", "fstream", "function", "future", "get", "get_deleter",
    "getline", "good", "greater", "has_value", "hash", "holds_alternative", "ifstream", "initializer_list", "insert",
    "invalid_argument", "iostream", "iota", "is_same", "istream", "istringstream", "length", "less", "list", "lock",
    "lock_guard", "logic_error", "lower_bound", "make_pair", "make_shared", "make_tuple", "make_unique", "map", "max",
    "max_element", "milliseconds", "min", "min_element", "move", "multimap", "multiset", "mutex", "next", "none_of",
    "now", "nullopt", "nullptr_t", "numeric_limits", "ofstream", "open", "operator", "optional", "ostream",
    "ostringstream", "out_of_range", "pair", "path", "pop_back", "pop_front", "prev", "promise", "ptrdiff_t",
    "push_back", "push_front", "rbegin", "read", "release", "remove_if", "remove_reference_t", "rend", "replace",
    "reserve", "reset", "resize", "reverse", "runtime_error", "scoped_lock", "second", "seconds", "set", "shared_ptr",
    "shrink_to_fit", "size", "size_t", "sort", "stable_sort", "starts_with", "static_pointer_cast", "std",
    "steady_clock", "stod", "stoi", "stol", "stoul", "str", "string", "string_view", "stringstream", "substr", "swap",
    "system_clock", "thread", "tie", "to_string", "transform", "tuple", "unique", "unique_lock", "unique_ptr",
    "unordered_map", "unordered_set", "upper_bound", "use_count", "value", "value_or", "variant", "vector", "visit",
    "weak_ptr", "what", "write",
};

// C#: the types of System, System.Collections.Generic, System.Linq,
// System.Threading.Tasks, System.IO and System.Text that code names most,
// System.Object's members, the collection interfaces' members, LINQ's
// operators and the common String, Task, File and Console methods (the
// .NET API reference).
constexpr std::string_view kCSharpNames[] = {
    "Action", "Activator", "Add", "AddRange", "Aggregate", "All", "Any", "ArgumentException", "ArgumentNullException",
    "ArgumentOutOfRangeException", "Array", "Attribute", "Average", "BeginInvoke", "Boolean", "CancellationToken",
    "CancellationTokenSource", "Cast", "Clear", "Combine", "CompareTo", "Concat", "ConfigureAwait", "Console",
    "Contains", "ContainsKey", "ContinueWith", "Convert", "Count", "Current", "DateTime", "Decimal", "Delay",
    "Dictionary", "Directory", "Dispose", "DisposeAsync", "Distinct", "Double", "Encoding", "EndsWith", "Enum",
    "Environment", "Equals", "EventArgs", "EventHandler", "Exception", "Exists", "File", "First", "FirstOrDefault",
    "Format", "FromResult", "Func", "GetAwaiter", "GetEnumerator", "GetHashCode", "GetResult", "GetType", "GroupBy",
    "Guid", "HashSet", "IAsyncDisposable", "ICollection", "IComparable", "IComparer", "IDictionary", "IDisposable",
    "IEnumerable", "IEnumerator", "IEqualityComparer", "IEquatable", "IList", "IOException", "IReadOnlyCollection",
    "IReadOnlyDictionary", "IReadOnlyList", "ISet", "IndexOf", "Insert", "Int32", "Int64", "Interlocked",
    "InvalidOperationException", "Invoke", "IsNullOrEmpty", "IsNullOrWhiteSpace", "Item", "Join",
    "KeyNotFoundException", "KeyValuePair", "Keys", "Last", "LastOrDefault", "Lazy", "Length", "LinkedList", "List",
    "Math", "Max", "Memory", "Min", "Monitor", "MoveNext", "NotImplementedException", "NotSupportedException",
    "NullReferenceException", "Nullable", "Object", "OfType", "OrderBy", "OrderByDescending", "Parse", "Path",
    "Predicate", "Queue", "Random", "ReadAllText", "ReadLine", "Regex", "Remove", "RemoveAt", "Replace", "Reset",
    "Run", "Select", "Single", "SingleOrDefault", "Skip", "Span", "Split", "Stack", "StartsWith", "Stream",
    "StreamReader", "StreamWriter", "String", "StringBuilder", "Substring", "Sum", "Take", "Task", "ThenBy", "Thread",
    "TimeSpan", "ToArray", "ToDictionary", "ToList", "ToLower", "ToString", "ToUpper", "Trim", "TryGetValue",
    "TryParse", "Tuple", "Type", "Uri", "ValueTask", "Values", "Wait", "WhenAll", "WhenAny", "Where", "Write",
    "WriteAllText", "WriteLine", "Zip",
};

// Ruby: the core classes and modules (Object, Kernel, String, Array, Hash,
// Enumerable, ...) and their most used methods, the conversion protocol
// (to_s, to_str, to_h, ...) and the hooks the interpreter calls (initialize,
// method_missing, respond_to_missing?), as `instance_methods` of each class
// lists them in ruby 3.1.
constexpr std::string_view kRubyNames[] = {
    "<=>", "==", "===", "=~", "ArgumentError", "Array", "Class", "Comparable", "Dir", "Enumerable", "Enumerator",
    "Exception", "File", "Float", "Hash", "IO", "IndexError", "Integer", "Kernel", "KeyError", "Module", "NameError",
    "NoMethodError", "NotImplementedError", "Object", "Proc", "Range", "Regexp", "RuntimeError", "StandardError",
    "StopIteration", "String", "Struct", "Symbol", "Time", "TypeError", "alias_method", "all?", "any?",
    "attr_accessor", "attr_reader", "attr_writer", "block_given?", "call", "capitalize", "catch", "chomp", "class",
    "clone", "collect", "compact", "concat", "count", "define_method", "delete", "detect", "dig", "downcase", "drop",
    "dup", "each", "each_key", "each_pair", "each_value", "each_with_index", "each_with_object", "empty?",
    "end_with?", "eql?", "equal?", "exit", "extend", "fetch", "filter", "find", "find_index", "first", "flat_map",
    "flatten", "format", "freeze", "frozen?", "group_by", "gsub", "gsub!", "hash", "include", "include?",
    "initialize", "inject", "inspect", "instance_of?", "instance_variable_get", "instance_variable_set", "is_a?",
    "join", "key?", "keys", "kind_of?", "lambda", "last", "length", "load", "loop", "map", "map!", "match", "match?",
    "max", "max_by", "merge", "merge!", "method_missing", "min", "min_by", "module_function", "new", "nil?", "none?",
    "p", "partition", "pop", "pp", "prepend", "print", "private", "proc", "protected", "public", "public_send",
    "push", "puts", "raise", "rand", "reduce", "reject", "reject!", "require", "require_relative", "respond_to?",
    "respond_to_missing?", "reverse", "scan", "select", "select!", "send", "shift", "size", "sleep", "sort",
    "sort_by", "split", "sprintf", "start_with?", "store", "strip", "sub", "sub!", "sum", "superclass", "take", "tap",
    "then", "throw", "to_a", "to_ary", "to_f", "to_h", "to_hash", "to_i", "to_int", "to_proc", "to_s", "to_str",
    "to_sym", "uniq", "unshift", "upcase", "update", "values", "yield_self", "zip",
};

// PHP: the magic methods, the built-in interfaces and classes (ArrayAccess,
// Countable, IteratorAggregate, JsonSerializable, the SPL exceptions,
// DateTime, ...) and their methods, and the internal functions PHP code calls
// most (get_defined_functions()['internal'] of PHP 8.2).
constexpr std::string_view kPhpNames[] = {
    "ArgumentCountError", "ArrayAccess", "ArrayIterator", "ArrayObject", "BadFunctionCallException",
    "BadMethodCallException", "Closure", "Countable", "DateInterval", "DateTime", "DateTimeImmutable",
    "DateTimeInterface", "DateTimeZone", "DomainException", "Error", "ErrorException", "Exception", "Generator",
    "InvalidArgumentException", "Iterator", "IteratorAggregate", "JsonSerializable", "LengthException",
    "LogicException", "OutOfBoundsException", "OutOfRangeException", "OverflowException", "PDO", "PDOStatement",
    "RangeException", "ReflectionClass", "RuntimeException", "Serializable", "SplObjectStorage", "Stringable",
    "Throwable", "Traversable", "TypeError", "UnderflowException", "UnexpectedValueException", "ValueError",
    "WeakMap", "__call", "__callStatic", "__clone", "__construct", "__debugInfo", "__destruct", "__get", "__invoke",
    "__isset", "__serialize", "__set", "__set_state", "__sleep", "__toString", "__unserialize", "__unset", "__wakeup",
    "abs", "array", "array_column", "array_combine", "array_diff", "array_fill", "array_filter", "array_flip",
    "array_intersect", "array_key_exists", "array_keys", "array_map", "array_merge", "array_pop", "array_push",
    "array_reverse", "array_search", "array_shift", "array_slice", "array_splice", "array_sum", "array_unique",
    "array_unshift", "array_values", "array_walk", "basename", "bind", "call", "call_user_func",
    "call_user_func_array", "ceil", "class_exists", "compact", "constant", "count", "current", "date", "define",
    "defined", "dirname", "empty", "error_log", "explode", "extract", "fclose", "file_exists", "file_get_contents",
    "file_put_contents", "floatval", "floor", "fopen", "format", "fread", "fromCallable", "func_get_args",
    "function_exists", "fwrite", "getCode", "getFile", "getIterator", "getLine", "getMessage", "getPrevious",
    "getTrace", "getTraceAsString", "get_class", "implode", "in_array", "intval", "is_array", "is_callable", "is_dir",
    "is_file", "is_int", "is_null", "is_numeric", "is_object", "is_string", "isset", "jsonSerialize", "json_decode",
    "json_encode", "key", "ksort", "lcfirst", "ltrim", "max", "method_exists", "microtime", "min", "mkdir", "next",
    "offsetExists", "offsetGet", "offsetSet", "offsetUnset", "preg_match", "preg_quote", "preg_replace", "preg_split",
    "print_r", "printf", "property_exists", "range", "realpath", "rewind", "round", "rtrim", "serialize", "sleep",
    "sort", "spl_autoload_register", "spl_object_hash", "sprintf", "stdClass", "str_contains", "str_ends_with",
    "str_replace", "str_starts_with", "stripos", "strlen", "strpos", "strtolower", "strtoupper", "strval", "substr",
    "time", "trigger_error", "trim", "uasort", "ucfirst", "unlink", "unserialize", "unset", "usleep", "usort",
    "valid", "var_dump", "var_export",
};

// Tells at compile time whether each entry of a list is strictly less than the one after it, which
// rules out disorder and duplicates in a single pass. The array is taken by reference so that its
// length N is deduced and not lost to a pointer, and a list can grow or shrink without a count to
// update. The order is that of string_view's own operator<, the same one the binary search in
// language_provides uses, so the two have to change together.
template <std::size_t N>
constexpr bool sorted_and_distinct(const std::string_view (&names)[N]) {
  // The predicate is the negation of the wanted order, so adjacent_find stops at the first bad
  // pair and returns end only when there is none. For "abs", "add" the test "abs" < "add" holds,
  // the predicate is false and the scan goes on. For "add", "add" or "add", "abs" it is true, the
  // iterator returned is not end, and the result is false. Testing b < a in its place would still
  // catch a wrong order but would let duplicates through. A list of one name has no pair to
  // compare and passes.
  return std::adjacent_find(std::begin(names), std::end(names),
                            [](std::string_view a, std::string_view b) { return !(a < b); }) == std::end(names);
}
// Names are compared byte by byte, so digits sort as characters and not as numbers: "i128" comes
// before "i16" because '2' is less than '6' at the third byte, and "i8" comes after "i64". A new
// entry such as an integer type has to be placed by that rule. Macros are listed without their
// exclamation mark, so "println" is the spelling to keep in order here and the one a lookup can
// match.
static_assert(sorted_and_distinct(kRustNames));
// Capitals come before small letters at every position, not only at the first. "DOMRectReadOnly"
// therefore stands before "DataView", since 'O' is less than 'a' at the second byte; an editor's
// sort that ignores case would swap them and this assertion would stop the build. "Map" and "map"
// are likewise two distinct entries far apart, so having both is no duplicate.
static_assert(sorted_and_distinct(kScriptNames));
// The underscore lies between the capitals and the small letters, which is why the special names
// form a block after "ZeroDivisionError" and before "abs". Inside the block the same rule decides:
// "__init__" precedes "__init_subclass__", because after the common "__init_" the next bytes are
// '_' and 's'. A sort by a locale that skips punctuation would give another order and fail here.
static_assert(sorted_and_distinct(kPythonNames));
// Exported names start with a capital and the predeclared identifiers with a small letter, so the
// list falls into two runs that meet at "Writer", "any". Pairs such as "Print" and "print", "New"
// and "new" or "Error" and "error" differ in their first byte and count as distinct, and both
// spellings are needed because the lookup does not fold case.
static_assert(sorted_and_distinct(kGoNames));
// Types come first and methods after them, meeting at "Writer", "accept", purely because of the
// capitals; there is no separate section for each kind. Acronyms follow the byte rule too:
// "IOException" stands before "IllegalArgumentException" as 'O' is less than 'l', and "UUID"
// before "UnsupportedOperationException" as 'U' is less than 'n'.
static_assert(sorted_and_distinct(kJavaNames));
// This list is searched for two languages, C and C++, so an entry out of place here would spoil
// lookups for both. Widths in type names are compared as text: "uint16_t", "uint32_t", "uint64_t",
// "uint8_t" is the right order, with the 8 last. A name that is the start of another goes first,
// as "strerror" does before "strerror_r".
static_assert(sorted_and_distinct(kCNames));
// Distinctness is checked within this list alone. Names such as "size_t" and "write" are also in
// the C list, which C++ searches as well, and that repetition is harmless because the lookup only
// reports whether a name was found. Note the underscore in the order: "c_str" comes before
// "capacity", as '_' is less than 'a'.
static_assert(sorted_and_distinct(kCppNames));
static_assert(sorted_and_distinct(kCSharpNames));
// Punctuation is part of a name here and takes part in the order. The operators come first, with
// "==" before "===" because a prefix is less than its extension, and "=~" after both because '~'
// is greater than '='. In the same way "gsub" precedes "gsub!" and "match" precedes "match?", so a
// variant with a mark goes right after its plain form unless another entry falls between them.
static_assert(sorted_and_distinct(kRubyNames));
// Three spellings of names meet in this list: capitalised classes, magic methods with two leading
// underscores, and functions in small letters, in that order by their first byte. Underscores
// inside a name matter as well: "getTraceAsString" precedes "get_class", as 'T' is less than '_',
// while "str_starts_with" precedes "stripos", as '_' is less than 'i'.
static_assert(sorted_and_distinct(kPhpNames));

using NameList = std::span<const std::string_view>;

// The lists of each language, in the order of `Language`. JavaScript and
// TypeScript share theirs, as they share a query; a header goes through the
// C++ grammar whether it holds C or C++, so C++ sees C's names as well.
constexpr NameList kScript[] = {kScriptNames};
// An array of one list, not the list itself, because an entry of kProvided is a span over NameList
// objects and needs an array of them to point into. A second list for Python could be added
// between these braces without touching the table or the lookup, provided it has its own
// sortedness assertion. The names are bare words: "append" is found whether the caller met it as a
// method or as a free function, since no entry records an owner.
constexpr NameList kPython[] = {kPythonNames};
// A NameList holds a pointer and a length into kRustNames and owns nothing. That is sound because
// the arrays at each level have static storage, so the chain from kProvided down to the string
// literals stays valid for the whole run. A list made inside a function would leave the span
// dangling. The length comes from the array's type, so a name added to kRustNames is visible here
// at once.
constexpr NameList kRust[] = {kRustNames};
// Entries carry no package: "Println" is found for Go, "fmt.Println" is not. A caller has to pass
// the last part of a qualified name by itself.
constexpr NameList kGo[] = {kGoNames};
// Like the Go names, these are given without their package, so "List" matches and "java.util.List"
// does not. Methods of all the types share the one list, so "of" or "get" answers for any class
// that has such a method, and the result cannot tell which class was meant.
constexpr NameList kJava[] = {kJavaNames};
// C gets its own list only. The sharing with C++ goes one way: "vector" is found for C++ but not
// for C, while "malloc" is found for both. Putting kCppNames here would make ordinary C
// identifiers such as "list", "begin" or "value" count as provided.
constexpr NameList kC[] = {kCNames};
// The only entry with two lists, and the reason the lookup has an inner loop. For "malloc" the
// search misses in kCppNames and then hits in kCNames; for "vector" it hits in the first and the
// second is not read; for "size_t", which is in both, the first hit settles it. The two stay
// separate arrays since one merged array would need a new sort and would have to drop the shared
// names. Swapping them changes the work done, not the answer.
constexpr NameList kCpp[] = {kCppNames, kCNames};
// The spelling is matched exactly, which keeps similar libraries apart: "Add" is found for C# and
// "add" is not, while for Java it is the other way round. The type names are those of the library,
// so "String" matches but the keyword form "string" does not.
constexpr NameList kCSharp[] = {kCSharpNames};
// A caller has to pass the name with its trailing mark, as the mark tells entries apart. For Ruby
// "empty?" is found and "empty" is not, and "sub" and "sub!" are separate entries. A name cut at
// its last word character would miss the first kind and match the wrong entry of the second.
constexpr NameList kRuby[] = {kRubyNames};
// Functions, methods and classes are matched by exact bytes, so "strlen" is found and "StrLen" is
// not, and an entry has to be written as declared: "JsonSerializable" for the interface,
// "jsonSerialize" for its method. This array is the one the last slot of kProvided points to.
constexpr NameList kPhp[] = {kPhpNames};
// The position is the key, so the initialisers must follow the enum one for one: the two kScript
// entries take slots 0 and 1, kPython slot 2, and so on through kCpp at 7 to kPhp at 10. Having
// more initialisers than kLanguageCount does not compile. Having fewer does, and leaves empty
// spans at the end, for which a lookup finds nothing; the assertion below guards against that. A
// language that shares its names with another still needs a slot of its own.
constexpr std::array<std::span<const NameList>, kLanguageCount> kProvided = {
    kScript, kScript, kPython, kRust, kGo, kJava, kC, kCpp, kCSharp, kRuby, kPhp,
};
// Ties the end of the enum to the end of the table: Php has to be 10 while the table has 11 slots.
// If a language were added after Php and kLanguageCount grew to 12, this would compare 10 with 11
// and stop the build, in place of leaving the new language with an empty span. It compares only
// the last position, so the order of the slots before it, and a language inserted among them, have
// to be matched to the enum by hand.
static_assert(static_cast<std::size_t>(Language::Php) == kProvided.size() - 1);

}  // namespace

// Picks the language's slot in kProvided and searches its lists in turn, stopping at the first
// that holds the name. The comparison is exact, by bytes and case, and the name is neither changed
// nor kept, so the caller's text need only live for the call. The language must be one of the
// enum's values below kLanguageCount, because the array's index operator is not required to check
// its range. An empty name sorts before the first entry of each list and gives false.
bool language_provides(Language language, std::string_view name) {
  // The cast turns the enum value into the table's index, which is why the order of kProvided must
  // match the enum. Each NameList is copied by the loop, which costs a pointer and a length and
  // not the names. The loop runs once for all languages but C++, where it can run twice, and not
  // at all for a slot with an empty span.
  for (NameList names : kProvided[static_cast<std::size_t>(language)]) {
    // The search halves the list at each step, so a list of 1000 names takes about ten
    // comparisons. It gives a right answer only on a sorted range, which the assertions above
    // ensure. It finds the first entry not less than the name and then checks that the name is not
    // less than that entry. For Ruby's "empty" that first entry is "empty?", and since "empty" is
    // less than it, the names differ and the search goes on to the next list, if there is one.
    if (std::binary_search(names.begin(), names.end(), name)) return true;
  }
  // Reached when no list of the language holds the name. This means only that the name is not
  // listed: the lists keep names in frequent use, so a standard function can be absent, as
  // "strtof" is from the C list. Callers should read false as "not known to be provided", and a
  // name that ought to count has to be added to its list at its sorted place.
  return false;
}

}  // namespace brevlo
