/* The steps of a document cancellation still pending on the station, committed with each step
   once the outside world was told; the cancellation recovery file only follows it. */
ALTER TABLE ESTACOES
  ADD ESTAGIO_CANC INTEGER;
