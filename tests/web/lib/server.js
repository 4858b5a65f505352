// The site's server as a child process: a command that prints
// "serving http://127.0.0.1:PORT/" once it listens (./web does). It runs in
// a process group of its own, so stop() ends it and whatever it started.
'use strict';

const { spawn } = require('node:child_process');

const SERVING = /serving (http:\/\/127\.0\.0\.1:\d+\/)/;

class Server {
  // `command` is an argv array; waits up to `timeoutMs` for the line.
  static async start(command, { timeoutMs = 600000, cwd = process.cwd(), log = null } = {}) {
    const child = spawn(command[0], command.slice(1), { cwd, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    const s = new Server(child);
    let onEarlyExit = null;
    const serving = new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`${command.join(' ')}: no "serving" line in ${timeoutMs} ms:\n${out.slice(-2000)}`)), timeoutMs);
      const onData = (chunk) => {
        const text = chunk.toString();
        out += text;
        if (log) log(text);
        const m = out.match(SERVING);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', onData);
      onEarlyExit = (code) => {
        clearTimeout(timer);
        reject(new Error(`${command.join(' ')} stopped (status ${code}) before serving:\n${out.slice(-2000)}`));
      };
      child.on('exit', onEarlyExit);
    });
    try {
      s.url = await serving;
    } catch (e) {
      await s.stop();
      throw e;
    }
    child.off('exit', onEarlyExit);
    child.stdout.resume();
    child.stderr.resume();
    return s;
  }

  constructor(child) {
    this.child = child;
    this.url = null;
    this.exited = new Promise((r) => child.once('exit', r));
  }

  get origin() {
    return new URL(this.url).origin;
  }

  // Ends the whole process group and waits for the server to be gone.
  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    try {
      process.kill(-this.child.pid, 'SIGTERM');
    } catch {
      return;
    }
    const gone = await Promise.race([this.exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!gone) {
      try {
        process.kill(-this.child.pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
      await this.exited;
    }
  }
}

module.exports = { Server };
