// The test programs run under node, on the real file system (NODERAWFS).
// - They read the real environment (FACET_ASSETS, HOME, GTEST_*), which
//   emscripten does not pass on by itself.
// - gtest captures stderr with dup() and dup2(), which emscripten does by
//   opening the stream's path again with its flags and mode 0 (an open that
//   creates has a mode): such a reopen must not create, refuse (O_EXCL) or
//   truncate. The standard streams get their /dev names for it; a reopened
//   one appends (never cutting the log it may go to), does not seek (it may
//   be a pipe) and is named by its own descriptor, since dup2 closes the
//   node's fd 2 itself.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof ENV !== 'undefined') for (var key in process.env) ENV[key] = process.env[key];
  var open = FS.open;
  FS.open = function (path, flags, mode, fd) {
    var standard = /^\/dev\/std(in|out|err)$|^\/proc\/self\/fd\/\d+$/.test(path);
    if (mode === 0 && typeof flags === 'number' && (flags & 64)) {
      flags &= ~(64 | 128 | 512);  // O_CREAT, O_EXCL, O_TRUNC
      if (standard && (flags & 3)) flags |= 1024;  // O_APPEND
    }
    var stream = open.call(FS, path, flags, mode, fd);
    if (standard) {
      stream.seekable = false;
      stream.path = '/proc/self/fd/' + stream.nfd;
    }
    return stream;
  };
});
Module['onRuntimeInitialized'] = function () {
  ['/dev/stdin', '/dev/stdout', '/dev/stderr'].forEach(function (path, fd) {
    var stream = FS.getStream(fd);
    if (stream && !stream.path) stream.path = path;
  });
};
