/* The account of the chart whose credits a normal ledger event posts without status:
   CICC "1.1.01.07", under the cash and banks group. */
INSERT INTO CONTAS_CONTABEIS (CODIGO, NOME, DT_ABERTURA, TIPO, CLASSIFICACAO, CONTA_MAE_ID, CODIGO_CICC)
VALUES ('1.1.01.07', 'OUTRAS DISPONIBILIDADES', '2025-01-02', 'D', 'A',
  (SELECT ROW_ID FROM CONTAS_CONTABEIS WHERE CODIGO = '1.1.01'), '1.1.01.07');
