{{%AUTOESCAPE context="HTML"}}<h1>{{HEADING}}</h1>
<p>{{TEXT}}</p>
<p><a class="button" href="/teacher/classes">내 학급으로</a></p>
