// The source viewer: source.html#PATH shows the file, source.html#PATH:FIRST-LAST marks those
// lines and brings them into view. The files are the site's copies (source/PATH.txt).
'use strict';

(function () {
  const title = document.getElementById('title');
  const message = document.getElementById('message');
  const file = document.getElementById('file');
  const caption = document.getElementById('caption');
  const lines = document.getElementById('lines');
  const list = document.getElementById('files');
  let known = [];

  function wanted() {
    const m = /^#([A-Za-z0-9_./-]+?)(?::([0-9]+)(?:-([0-9]+))?)?$/.exec(decodeURIComponent(location.hash));
    if (!m) return null;
    const first = m[2] ? Number(m[2]) : 0;
    return { path: m[1], first, last: m[3] ? Number(m[3]) : first };
  }

  async function show() {
    const want = wanted();
    file.hidden = true;
    message.textContent = '';
    if (!want) {
      title.textContent = 'The source';
      return;
    }
    if (!known.includes(want.path)) {
      title.textContent = 'The source';
      message.textContent = `${want.path} is not one of the files shown here.`;
      return;
    }
    const response = await fetch(`source/${want.path}.txt`);
    if (!response.ok) {
      message.textContent = `${want.path} could not be loaded (${response.status}).`;
      return;
    }
    const text = (await response.text()).replace(/\n$/, '');
    title.textContent = want.path;
    document.title = `${want.path} · cubes`;
    caption.textContent = want.first ? `${want.path}, lines ${want.first} to ${want.last} marked` : want.path;
    lines.replaceChildren();
    text.split('\n').forEach((line, i) => {
      const row = document.createElement('span');
      row.className = 'line';
      row.id = `L${i + 1}`;
      row.dataset.number = String(i + 1);
      if (i + 1 >= want.first && i + 1 <= want.last) row.classList.add('marked');
      row.textContent = line + '\n';
      lines.append(row);
    });
    file.hidden = false;
    const first = document.getElementById(`L${want.first}`);
    if (first) first.scrollIntoView({ block: 'center' });
  }

  fetch('source/files.txt').then((r) => r.text()).then((text) => {
    known = text.split('\n').filter(Boolean);
    for (const path of known) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = `#${path}`;
      link.textContent = path;
      item.append(link);
      list.append(item);
    }
    window.addEventListener('hashchange', show);
    return show();
  }).catch((error) => {
    message.textContent = `The list of files could not be loaded: ${error.message}`;
  });
})();
